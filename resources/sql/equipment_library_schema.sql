-- An equipment-material library: one row per material or piece of equipment.
-- The same text builds the sample library and the empty library BZ/SCK.bsc that new libraries
-- are copied from. Numeric columns default to 0 and SB to 0 (material), because rows are
-- inserted naming only a few columns.
CREATE TABLE SCB (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  PX INTEGER DEFAULT 0,
  DH TEXT,
  MC TEXT,
  GG TEXT,
  DW TEXT,
  SB INTEGER NOT NULL DEFAULT 0,
  SCJG REAL DEFAULT 0,
  DZ NUMERIC DEFAULT 0,
  BZXS NUMERIC DEFAULT 0,
  YSFL TEXT,
  XHXS NUMERIC DEFAULT 0,
  LY TEXT,
  ZL TEXT,
  ZJF TEXT,
  CLYT TEXT,
  Ini TEXT,
  ppbz INTEGER DEFAULT 0,
  BeiZhu TEXT
);
