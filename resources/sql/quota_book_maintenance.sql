-- Sample rows of the maintenance quota book "定额库/2010检修定额.bde" (keyword "10检修"). Each
-- quota's RG, CL and JX are its components' quantities times the budget prices of RCJ.bde,
-- summed per kind and rounded to 2 decimals; JJ is their sum.
INSERT INTO deBM (FLID, ZLID, XM, PX) VALUES
  ('01', '', '第一章 线路检修', 1),
  ('0101', '01', '第一节 杆塔检修', 2),
  ('0102', '01', '第二节 导线检修', 3),
  ('02', '', '第二章 通道维护', 4),
  ('0201', '02', '第一节 树木修剪', 5);

INSERT INTO deB (BH, ZLID, FLID, XM, DW, JJ, RG, CL, JX, bzJJ, bzRG, bzCL, bzJX, BZ, ZJF, PX) VALUES
  ('JXD1-1', '01', '0101', '更换混凝土杆 12m以内', '基', 343.25, 232, 3.25, 108, 343.25, 232, 3.25, 108, 1, 'GHHNTG', 1),
  ('JXD1-2', '01', '0101', '杆塔基础修补', 'm³', 336.62, 116, 220.62, 0, 336.62, 116, 220.62, 0, 1, 'GTJCXB', 2),
  ('JXD1-3', '01', '0102', '导线修补', '处', 43.6, 32.8, 1.3, 9.5, 43.6, 32.8, 1.3, 9.5, 1, 'DXXB', 3),
  ('JXD2-1', '02', '0201', '树木修剪', '株', 3.4, 3.4, 0, 0, 3.4, 3.4, 0, 0, 1, 'SMXJ', 4);

INSERT INTO deRCJF (BH, DH, DWYL, bzDWYL, BZ, PX) VALUES
  ('JXD1-1', 'R001', 2, 2, 1, 1),
  ('JXD1-1', 'R002', 4, 4, 1, 2),
  ('JXD1-1', 'C002', 0.5, 0.5, 1, 3),
  ('JXD1-1', 'J001', 0.15, 0.15, 1, 4),
  ('JXD1-2', 'R001', 1, 1, 1, 1),
  ('JXD1-2', 'R002', 2, 2, 1, 2),
  ('JXD1-2', 'P001', 1.015, 1.015, 1, 3),
  ('JXD1-2', 'C001', 1, 1, 1, 4),
  ('JXD1-3', 'R001', 0.4, 0.4, 1, 1),
  ('JXD1-3', 'R002', 0.4, 0.4, 1, 2),
  ('JXD1-3', 'C002', 0.2, 0.2, 1, 3),
  ('JXD1-3', 'J003', 0.1, 0.1, 1, 4),
  ('JXD2-1', 'R002', 0.1, 0.1, 1, 1);

INSERT INTO deZJZS (FLID, ZLID, XM, ZS) VALUES
  ('01', '', '第一章 线路检修', '本章定额适用于运行线路的停电检修。'),
  ('0101', '01', '第一节 杆塔检修', '更换电杆包括旧杆拆除。');

INSERT INTO deZS (QSH, ZZH, ZS) VALUES
  ('JXD1-1', 'JXD1-2', '带电作业时人工乘以系数1.3。');

INSERT INTO deGZNR (QSH, ZZH, ZS) VALUES
  ('JXD1-3', 'JXD1-3', '停电、登杆、缠绕修补、恢复送电。');

INSERT INTO deTM (LX, XM2, XM, HJ, RGHJ, CLHJ, JXHJ, BZTZ, QL, SD, GS, JL, NZ, HW, SM, BZ, [SQL], PX) VALUES
  ('杆塔工程', '', '地形增加系数', '(人工+机械)×0%', '人工×0%', NULL, '机械×0%', 1,
   0.2, 0.5, 0.9, 1.2, 0.5, 0.3, 0.4, '按地形比例计算', 'BH in (''JXD1-1'', ''JXD1-2'')', 1),
  ('架线工程', '一般架线', '地形增加系数', '(人工+机械)×0%', '人工×0%', NULL, '机械×0%', 1,
   0.15, 0.4, 0.7, 1, 0.3, 0.2, 0.2, '按地形比例计算', 'BH = ''JXD1-3''', 2),
  ('架线工程', '张力架线', '地形增加系数', '(人工+机械)×0%', '人工×0%', NULL, '机械×0%', 1,
   0.1, 0.25, 0.45, 0.65, 0.2, 0.1, 0.1, '按地形比例计算', 'BH = ''JXD1-3''', 3);
