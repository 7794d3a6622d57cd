-- A fee template ("定额库/标准费用/取费文件/*.bqf"): the fee lines a sheet kind of a project
-- starts with. ZLID is the line's own code and FLID its parent's (a top line has ZLID = FLID),
-- two characters per level. Yes/no columns default to 0 (false) and PX to 0.
CREATE TABLE QFB (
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
  bzYJ TEXT
);
