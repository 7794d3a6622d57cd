-- Rows a new installation needs to start and log in: the default work folder
-- and the version this database matches.
INSERT INTO glGZML (ML, BZ, MR, YX, PX) VALUES ('./工程文件', '', 1, 1, 1);
INSERT INTO glVer (BBH) VALUES ('@KOVA_VERSION@');

-- Sample labour-cost adjustment documents; SF lists the provinces a document applies to.
INSERT INTO glRGTZ (WJH, SF, TZ) VALUES ('电定造〔2009〕10号', '河南省,湖北省', '8.5');
INSERT INTO glRGTZ (WJH, SF, TZ) VALUES ('电定造〔2011〕6号', '河南省,湖北省,湖南省', '12.3');
INSERT INTO glRGTZ (WJH, SF, TZ) VALUES ('电定造〔2011〕6号', '江西省', '11.8');
INSERT INTO glRGTZ (WJH, SF, TZ) VALUES ('豫电定〔2013〕2号', '河南省', '15.1');

-- Sample regions: one row per city, provinces in the order of their first row.
INSERT INTO glSFCS (SF, CS) VALUES ('河南省', '郑州市');
INSERT INTO glSFCS (SF, CS) VALUES ('河南省', '洛阳市');
INSERT INTO glSFCS (SF, CS) VALUES ('河南省', '开封市');
INSERT INTO glSFCS (SF, CS) VALUES ('河南省', '南阳市');
INSERT INTO glSFCS (SF, CS) VALUES ('湖北省', '武汉市');
INSERT INTO glSFCS (SF, CS) VALUES ('湖北省', '宜昌市');
INSERT INTO glSFCS (SF, CS) VALUES ('湖南省', '长沙市');
INSERT INTO glSFCS (SF, CS) VALUES ('江西省', '南昌市');

-- Sample quota books, in the order the editors list them; the first one's folder is the
-- quota folder that holds RCJ.bde and the fee and other-cost templates.
INSERT INTO glDEBB (BB, LJ, GJZ) VALUES ('2010技改定额', './定额库/2010技改定额.bde', '10技改');
INSERT INTO glDEBB (BB, LJ, GJZ) VALUES ('2010拆除定额', './定额库/2010拆除定额.bde', '10拆除');
INSERT INTO glDEBB (BB, LJ, GJZ) VALUES ('2010检修定额', './定额库/2010检修定额.bde', '10检修');
