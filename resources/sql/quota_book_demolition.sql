-- Sample rows of the demolition quota book "定额库/2010拆除定额.bde" (keyword "10拆除"). Each
-- quota's RG, CL and JX are its components' quantities times the budget prices of RCJ.bde,
-- summed per kind and rounded to 2 decimals; JJ is their sum.
INSERT INTO deBM (FLID, ZLID, XM, PX) VALUES
  ('01', '', '第一章 杆塔拆除', 1),
  ('0101', '01', '第一节 混凝土杆拆除', 2),
  ('02', '', '第二章 导线拆除', 3),
  ('0201', '02', '第一节 导线及地线拆除', 4);

INSERT INTO deB (BH, ZLID, FLID, XM, DW, JJ, RG, CL, JX, bzJJ, bzRG, bzCL, bzJX, BZ, ZJF, PX) VALUES
  ('CCD1-1', '01', '0101', '混凝土杆拆除 12m以内', '基', 162, 104.4, 0, 57.6, 162, 104.4, 0, 57.6, 1, 'HNTGCC', 1),
  ('CCD2-1', '02', '0201', '导线拆除 LGJ-240以内', 'km', 564.2, 323.6, 12.6, 228, 564.2, 323.6, 12.6, 228, 1, 'DXCC', 2),
  ('CCD2-2', '02', '0201', '地线拆除 GJ-50以内', 'km', 196.8, 157, 1.8, 38, 196.8, 157, 1.8, 38, 1, 'DXCC', 3);

INSERT INTO deRCJF (BH, DH, DWYL, bzDWYL, BZ, PX) VALUES
  ('CCD1-1', 'R001', 0.9, 0.9, 1, 1),
  ('CCD1-1', 'R002', 1.8, 1.8, 1, 2),
  ('CCD1-1', 'J001', 0.08, 0.08, 1, 3),
  ('CCD2-1', 'R001', 3.2, 3.2, 1, 1),
  ('CCD2-1', 'R002', 5, 5, 1, 2),
  ('CCD2-1', 'C007', 1.5, 1.5, 1, 3),
  ('CCD2-1', 'C008', 0.4, 0.4, 1, 4),
  ('CCD2-1', 'J002', 0.3, 0.3, 1, 5),
  ('CCD2-1', 'J003', 1.2, 1.2, 1, 6),
  ('CCD2-2', 'R001', 1.5, 1.5, 1, 1),
  ('CCD2-2', 'R002', 2.5, 2.5, 1, 2),
  ('CCD2-2', 'C007', 0.5, 0.5, 1, 3),
  ('CCD2-2', 'J002', 0.1, 0.1, 1, 4);

INSERT INTO deZJZS (FLID, ZLID, XM, ZS) VALUES
  ('01', '', '第一章 杆塔拆除', '拆除定额不包括拆除物的回收与修复。');

INSERT INTO deZS (QSH, ZZH, ZS) VALUES
  ('CCD2-1', 'CCD2-9', '拆除导线按单回路考虑，双回路乘以系数1.8。');

INSERT INTO deGZNR (QSH, ZZH, ZS) VALUES
  ('CCD1-1', 'CCD1-9', '拆除横担、金具，放倒电杆，清理现场。');

INSERT INTO deTM (LX, XM2, XM, HJ, RGHJ, CLHJ, JXHJ, BZTZ, QL, SD, GS, JL, NZ, HW, SM, BZ, [SQL], PX) VALUES
  ('杆塔工程', '', '地形增加系数', '(人工+机械)×0%', '人工×0%', NULL, '机械×0%', 1,
   0.15, 0.45, 0.7, 1, 0.4, 0.2, 0.3, '按地形比例计算', 'BH like ''CCD1-%''', 1),
  ('架线工程', '一般架线', '地形增加系数', '(人工+机械)×0%', '人工×0%', NULL, '机械×0%', 1,
   0.1, 0.35, 0.6, 0.9, 0.25, 0.2, 0.15, '按地形比例计算', 'BH like ''CCD2-%''', 2),
  ('架线工程', '张力架线', '地形增加系数', '(人工+机械)×0%', '人工×0%', NULL, '机械×0%', 1,
   0.05, 0.2, 0.4, 0.6, 0.15, 0.1, 0.05, '按地形比例计算', 'BH like ''CCD2-%''', 3);
