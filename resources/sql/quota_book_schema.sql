-- A quota book ("定额库/*.bde"): quotas, their chapters, notes and components, and the quota
-- adjustment lines that projects copy into DETZ. Numeric columns default to 0 and yes/no
-- columns to 0 (false), because rows are inserted naming only a few columns and then summed,
-- compared and tested. Library trees (deBM, deZJZS) keep the row's own code in FLID and its
-- parent's in ZLID; a top row has the parent code ''. Codes take two characters per level.

-- Quotas. JJ = RG + CL + JX, each of those the rounded sum of its components of that kind.
CREATE TABLE deB (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  BH TEXT,
  ZLID TEXT,
  FLID TEXT,
  XM TEXT,
  DW TEXT,
  JJ REAL DEFAULT 0,
  RG REAL DEFAULT 0,
  CL REAL DEFAULT 0,
  JX REAL DEFAULT 0,
  bzJJ REAL DEFAULT 0,
  bzRG REAL DEFAULT 0,
  bzCL REAL DEFAULT 0,
  bzJX REAL DEFAULT 0,
  BZ INTEGER NOT NULL DEFAULT 0,
  ZJF TEXT,
  PX INTEGER DEFAULT 0
);

-- Chapter tree: the quotas of a chapter are the deB rows whose FLID begins with its FLID.
CREATE TABLE deBM (
  FLID TEXT,
  ZLID TEXT,
  XM TEXT,
  PX INTEGER DEFAULT 0
);

-- Notes on quota codes QSH to ZZH (compared as text, both ends included).
CREATE TABLE deZS (
  QSH TEXT,
  ZZH TEXT,
  ZS TEXT
);

-- Work content of quota codes QSH to ZZH.
CREATE TABLE deGZNR (
  QSH TEXT,
  ZZH TEXT,
  ZS TEXT
);

-- Explanations of the book's parts (two-character codes) and chapters (four characters).
CREATE TABLE deZJZS (
  FLID TEXT,
  ZLID TEXT,
  XM TEXT,
  ZS TEXT
);

-- Components: DWYL units of resource DH (deRCJ of RCJ.bde) per unit of quota BH.
CREATE TABLE deRCJF (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  BH TEXT,
  DH TEXT,
  DWYL REAL DEFAULT 0,
  bzDWYL REAL DEFAULT 0,
  BZ INTEGER NOT NULL DEFAULT 0,
  PX INTEGER DEFAULT 0
);

-- Quota adjustment lines, with the names and types of the project's DETZ columns. SQL is a
-- condition on the quota code BH; the formulas end in "×" rate "%".
CREATE TABLE deTM (
  LX TEXT,
  XM2 TEXT,
  XM TEXT,
  HJ TEXT,
  RGHJ TEXT,
  CLHJ TEXT,
  JXHJ TEXT,
  BZTZ INTEGER NOT NULL DEFAULT 0,
  QL REAL DEFAULT 0,
  SD REAL DEFAULT 0,
  GS REAL DEFAULT 0,
  JL REAL DEFAULT 0,
  NZ REAL DEFAULT 0,
  HW REAL DEFAULT 0,
  SM REAL DEFAULT 0,
  BZ TEXT,
  [SQL] TEXT,
  PX INTEGER DEFAULT 0
);
