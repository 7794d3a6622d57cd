-- The labour/material/machine library ("定额库/RCJ.bde") shared by every quota book. Numeric
-- columns default to 0 and yes/no columns to 0 (false), because rows are inserted naming only
-- a few columns. rcjBM keeps the row's own code in FLID and its parent's in ZLID ('' at the top).

-- Resources. CJLB: 1 labour, 2 mix, 3 material, 4 main material, 5 machine, 6 equipment.
-- LY holds the keywords of every book that uses the resource, one after another; a book sees
-- the rows whose LY contains its keyword.
CREATE TABLE deRCJ (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  DH TEXT,
  MC TEXT,
  GG TEXT,
  DW TEXT,
  JG REAL DEFAULT 0,
  SCJG REAL DEFAULT 0,
  CJLB INTEGER DEFAULT 0,
  LY TEXT,
  ZJF TEXT,
  BeiZhu TEXT,
  BZ INTEGER NOT NULL DEFAULT 0,
  PX INTEGER DEFAULT 0
);

-- Resource categories; CJLB is the kind a category shows (0: every kind).
CREATE TABLE rcjBM (
  FLID TEXT,
  ZLID TEXT,
  XM TEXT,
  CJLB INTEGER DEFAULT 0,
  PX INTEGER DEFAULT 0
);

-- Parts of mixes: DWYL units of fDH per unit of the mix zDH.
CREATE TABLE dePJF (
  zDH TEXT,
  fDH TEXT,
  DWYL REAL DEFAULT 0
);

-- The materials step finds a mix's parts and each part's resource by code.
CREATE INDEX dePJF_Mix ON dePJF (zDH);
CREATE INDEX deRCJ_Code ON deRCJ (DH);
