-- System database: one per installation. Numeric columns default to 0 and
-- yes/no columns to 0 (false) because rows are inserted without them and then
-- summed or tested. Yes/no values are stored 0/1; dates as 'yyyy-MM-dd HH:mm:ss'.

-- Register of projects and their sub-projects, one row each.
CREATE TABLE glXMGL (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  ZLID TEXT,
  FLID TEXT,
  GCPC TEXT,
  GCMC TEXT,
  GCBH TEXT,
  YSLX TEXT,
  GCXZ TEXT,
  GCZJ REAL DEFAULT 0,
  GCLX TEXT,
  GCMS TEXT,
  JSDW TEXT,
  SGDW TEXT,
  BZDW TEXT,
  SJDW TEXT,
  SJFZ TEXT,
  SJZH TEXT,
  SHR TEXT,
  SHZH TEXT,
  BZR TEXT,
  BZZH TEXT,
  BZRQ DATETIME,
  SBCLK TEXT,
  PX INTEGER DEFAULT 0,
  FXPX INTEGER DEFAULT 0,
  XMLJ TEXT,
  WJBB1 TEXT,
  WJBB2 TEXT,
  SZ INTEGER NOT NULL DEFAULT 0,
  ZHDK INTEGER NOT NULL DEFAULT 0
);

-- Work folders; the row with MR set is the default folder.
CREATE TABLE glGZML (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  ML TEXT,
  BZ TEXT,
  MR INTEGER NOT NULL DEFAULT 0,
  YX INTEGER NOT NULL DEFAULT 0,
  PX INTEGER DEFAULT 0
);

-- Working copies handed out for open projects.
CREATE TABLE glOpenList (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  XMID INTEGER DEFAULT 0,
  XMLJ TEXT,
  JYLJ TEXT
);

-- Users; names are matched without regard to letter case.
CREATE TABLE glYHGL (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  YHM TEXT COLLATE NOCASE,
  MM TEXT,
  CJRQ DATETIME,
  MRYH INTEGER NOT NULL DEFAULT 0
);

-- The program version whose conversion this database last received (one row).
CREATE TABLE glVer (
  BBH TEXT
);

-- Provinces and cities, one row per city, in list order.
CREATE TABLE glSFCS (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  SF TEXT,
  CS TEXT
);

-- Report catalogue, in list order.
CREATE TABLE glBGBH (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  LB INTEGER DEFAULT 0,
  MC TEXT,
  TJ TEXT,
  GZBM TEXT,
  BJ INTEGER DEFAULT 0,
  BH TEXT,
  SZ INTEGER NOT NULL DEFAULT 0
);

-- Adjustment lines of main materials, equipment and spare parts.
CREATE TABLE glZSTZ (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  LX INTEGER DEFAULT 0,
  TZ INTEGER NOT NULL DEFAULT 0,
  XM TEXT,
  GX TEXT,
  BZTZ INTEGER NOT NULL DEFAULT 0,
  bzGX TEXT,
  PX INTEGER DEFAULT 0
);

-- Quota books; the first row's folder is the quota folder.
CREATE TABLE glDEBB (
  BB TEXT,
  LJ TEXT,
  GJZ TEXT
);

-- Division templates for a sub-project's quantity and material sheets.
CREATE TABLE glXMHF (
  ZLB INTEGER DEFAULT 0,
  ZLID TEXT,
  FLID TEXT,
  BH TEXT,
  MC TEXT,
  SM TEXT,
  DW TEXT,
  SJLB INTEGER DEFAULT 0,
  DC INTEGER NOT NULL DEFAULT 0,
  TJ TEXT,
  PX INTEGER DEFAULT 0
);

-- Price-difference template for a sub-project.
CREATE TABLE glBZJC (
  ZLID TEXT,
  FLID TEXT,
  ZLB INTEGER DEFAULT 0,
  XH TEXT,
  XM TEXT,
  YJ TEXT,
  FY REAL DEFAULT 0,
  BeiZhu TEXT,
  SJLB INTEGER DEFAULT 0,
  PX INTEGER DEFAULT 0,
  bzYJ TEXT
);

-- Labour-cost adjustment documents and the provinces they apply to.
CREATE TABLE glRGTZ (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  WJH TEXT,
  SF TEXT,
  TZ TEXT
);

-- Material and machine adjustment documents, by voltage class.
CREATE TABLE glCJTZ (
  WJH TEXT,
  SF TEXT,
  LB TEXT,
  TZ1 TEXT,
  TZ2 TEXT,
  TZ3 TEXT,
  TZ4 TEXT
);

-- Winter and rainy season rates by region class.
CREATE TABLE flDYZJ (
  ZL TEXT,
  FL TEXT,
  DQ1 REAL DEFAULT 0,
  DQ2 REAL DEFAULT 0,
  DQ3 REAL DEFAULT 0,
  DQ4 REAL DEFAULT 0,
  DQ5 REAL DEFAULT 0
);

-- Tax rates and the documents that set them.
CREATE TABLE flSJ (
  FL REAL DEFAULT 0,
  WJ TEXT,
  LX TEXT
);

-- Special-region rates by region class.
CREATE TABLE flTSZJ (
  ZL TEXT,
  DQ1 REAL DEFAULT 0,
  DQ2 REAL DEFAULT 0,
  DQ3 REAL DEFAULT 0,
  DQ4 REAL DEFAULT 0
);

-- Shape-quantity formulas with their pictures, in list order.
CREATE TABLE glTXSL (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  LX TEXT,
  MC TEXT,
  GS TEXT,
  TP BLOB,
  BL TEXT,
  BM TEXT
);

-- Hardware-weight formulas with their pictures, in list order.
CREATE TABLE glWJJS (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  LX TEXT,
  MC TEXT,
  GS TEXT,
  SL INTEGER NOT NULL DEFAULT 0,
  LM TEXT,
  TP BLOB,
  NM TEXT,
  BL TEXT,
  SM TEXT,
  L1 TEXT,
  L2 TEXT,
  L3 TEXT,
  L4 TEXT,
  L5 TEXT,
  L6 TEXT,
  L7 TEXT,
  L8 TEXT,
  L9 TEXT,
  L10 TEXT,
  L11 TEXT,
  L12 TEXT
);
