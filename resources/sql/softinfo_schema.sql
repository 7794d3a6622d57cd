-- Software-information database.

-- Releases, oldest first; GXNR lists the conversions a release needs, comma-separated.
CREATE TABLE Ver (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  BBH TEXT,
  BBRQ DATETIME,
  GXNR TEXT
);
