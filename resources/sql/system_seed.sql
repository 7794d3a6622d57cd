-- Rows a new installation needs to start and log in: the default work folder
-- and the version this database matches.
INSERT INTO glGZML (ML, BZ, MR, YX, PX) VALUES ('./工程文件', '', 1, 1, 1);
INSERT INTO glVer (BBH) VALUES ('@KOVA_VERSION@');
