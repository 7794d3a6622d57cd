-- Sample rows of the renovation quota book "定额库/2010技改定额.bde" (keyword "10技改"). Each
-- quota's RG, CL and JX are its components' quantities times the budget prices of RCJ.bde,
-- summed per kind and rounded to 2 decimals; JJ is their sum.
INSERT INTO deBM (FLID, ZLID, XM, PX) VALUES
  ('01', '', '第一章 基础工程', 1),
  ('0101', '01', '第一节 土石方工程', 2),
  ('0102', '01', '第二节 基础浇制', 3),
  ('02', '', '第二章 杆塔工程', 4),
  ('0201', '02', '第一节 杆塔组立', 5),
  ('03', '', '第三章 架线工程', 6),
  ('0301', '03', '第一节 导线架设', 7);

INSERT INTO deB (BH, ZLID, FLID, XM, DW, JJ, RG, CL, JX, bzJJ, bzRG, bzCL, bzJX, BZ, ZJF, PX) VALUES
  ('JGD1-1', '01', '0101', '人工挖坑 土质', 'm³', 17.68, 17.68, 0, 0, 17.68, 17.68, 0, 0, 1, 'RGWKTZ', 1),
  ('JGD1-2', '01', '0102', '混凝土基础浇制', 'm³', 375.67, 139.2, 228.87, 7.6, 375.67, 139.2, 228.87, 7.6, 1, 'HNTJCJZ', 2),
  ('JGD2-1', '02', '0201', '混凝土杆组立 12m以内', '基', 322.2, 208.8, 3.25, 110.15, 322.2, 208.8, 3.25, 110.15, 1, 'HNTGZL', 3),
  ('JGD3-1', '03', '0301', '导线架设 LGJ-240以内', 'km', 1279.8, 816, 7.8, 456, 1279.8, 816, 7.8, 456, 1, 'DXJS', 4);

INSERT INTO deRCJF (BH, DH, DWYL, bzDWYL, BZ, PX) VALUES
  ('JGD1-1', 'R002', 0.52, 0.52, 1, 1),
  ('JGD1-2', 'R001', 1.2, 1.2, 1, 1),
  ('JGD1-2', 'R002', 2.4, 2.4, 1, 2),
  ('JGD1-2', 'P001', 1.015, 1.015, 1, 3),
  ('JGD1-2', 'C001', 2.5, 2.5, 1, 4),
  ('JGD1-2', 'C002', 0.3, 0.3, 1, 5),
  ('JGD1-2', 'J002', 0.02, 0.02, 1, 6),
  ('JGD2-1', 'R001', 1.8, 1.8, 1, 1),
  ('JGD2-1', 'R002', 3.6, 3.6, 1, 2),
  ('JGD2-1', 'C002', 0.5, 0.5, 1, 3),
  ('JGD2-1', 'J001', 0.12, 0.12, 1, 4),
  ('JGD2-1', 'J003', 0.25, 0.25, 1, 5),
  ('JGD3-1', 'R001', 8.5, 8.5, 1, 1),
  ('JGD3-1', 'R002', 12, 12, 1, 2),
  ('JGD3-1', 'C002', 1.2, 1.2, 1, 3),
  ('JGD3-1', 'J002', 0.6, 0.6, 1, 4),
  ('JGD3-1', 'J003', 2.4, 2.4, 1, 5);

INSERT INTO deZJZS (FLID, ZLID, XM, ZS) VALUES
  ('01', '', '第一章 基础工程', '本章定额适用于架空线路技术改造工程的基础施工。'),
  ('0101', '01', '第一节 土石方工程', '坑深按设计图示尺寸计算。');

INSERT INTO deZS (QSH, ZZH, ZS) VALUES
  ('JGD1-1', 'JGD1-9', '挖坑定额已包括坑底修整，不另计算。');

INSERT INTO deGZNR (QSH, ZZH, ZS) VALUES
  ('JGD1-1', 'JGD1-1', '挖土、修整坑底、土方堆放。'),
  ('JGD3-1', 'JGD3-9', '放线、紧线、附件安装。');

-- Terrain lines: the rate after "×" becomes the sum of the per-percent factors times the
-- project's terrain percentages; the tension-stringing line starts switched off.
INSERT INTO deTM (LX, XM2, XM, HJ, RGHJ, CLHJ, JXHJ, BZTZ, QL, SD, GS, JL, NZ, HW, SM, BZ, [SQL], PX) VALUES
  ('基础工程', '', '地形增加系数', '(人工+机械)×0%', '人工×0%', NULL, '机械×0%', 1,
   0.1, 0.5, 0.8, 1.1, 0.9, 0.3, 0.6, '按地形比例计算', 'BH like ''JGD1-%''', 1),
  ('杆塔工程', '', '地形增加系数', '(人工+机械)×0%', '人工×0%', NULL, '机械×0%', 1,
   0.2, 0.6, 1, 1.3, 0.5, 0.3, 0.4, '按地形比例计算', 'BH like ''JGD2-%''', 2),
  ('架线工程', '一般架线', '地形增加系数', '(人工+机械)×0%', '人工×0%', NULL, '机械×0%', 1,
   0.15, 0.45, 0.8, 1.1, 0.3, 0.25, 0.2, '按地形比例计算', 'BH like ''JGD3-%''', 3),
  ('架线工程', '张力架线', '地形增加系数', '(人工+机械)×0%', '人工×0%', NULL, '机械×0%', 1,
   0.1, 0.3, 0.5, 0.7, 0.2, 0.15, 0.1, '按地形比例计算', 'BH like ''JGD3-%''', 4),
  ('杆塔工程', '', '带电作业增加系数', '(人工+机械)×10%', '人工×10%', NULL, '机械×10%', 1,
   0, 0, 0, 0, 0, 0, 0, '邻近带电体作业时计取', 'BH like ''JGD2-%''', 5);
