-- An other-cost template ("定额库/标准费用/其他费文件/*.btf"): the other-cost lines a
-- sub-project starts with, coded as the fee templates; ZD marks a line computed automatically.
CREATE TABLE QTF (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  ZLID TEXT,
  FLID TEXT,
  XH TEXT,
  XM TEXT,
  YJ TEXT,
  BeiZhu TEXT,
  SM TEXT,
  PX INTEGER DEFAULT 0,
  bzFY INTEGER NOT NULL DEFAULT 0,
  bzYJ TEXT,
  ZD INTEGER NOT NULL DEFAULT 0
);
