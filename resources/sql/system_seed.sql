-- Rows a new installation needs to start and log in: the default work folder
-- and the version this database matches.
INSERT INTO glGZML (ML, BZ, MR, YX, PX) VALUES ('./工程文件', '', 1, 1, 1);
INSERT INTO glVer (BBH) VALUES ('@KOVA_VERSION@');

-- Sample labour-cost adjustment documents. A row applies where the province in use contains
-- its SF, so "河南" serves "河南省" and an empty SF serves every province; of a document's rows
-- the first that applies gives the rate.
INSERT INTO glRGTZ (WJH, SF, TZ) VALUES ('电定造〔2009〕10号', '河南', '8.5');
INSERT INTO glRGTZ (WJH, SF, TZ) VALUES ('电定造〔2009〕10号', '湖北', '8.5');
INSERT INTO glRGTZ (WJH, SF, TZ) VALUES ('电定造〔2011〕6号', '江西省', '11.8');
INSERT INTO glRGTZ (WJH, SF, TZ) VALUES ('电定造〔2011〕6号', '', '12.3');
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

-- Sample division templates by template set: 0 common to all, 1 renovation of substations or
-- communications, 2 renovation of overhead lines, 3 of cables, 5 to 7 the same for maintenance.
INSERT INTO glXMHF (ZLB, ZLID, FLID, BH, MC, SM, DW, SJLB, DC, TJ, PX) VALUES
  (0, 'HF99', 'HF99', '', '其他', '', '', 0, 0, '', 98),
  (0, 'HF9901', 'HF99', '', '其他项目', '', '', 1, 1, '', 99),
  (1, 'HF01', 'HF01', '', '变电工程', '', '', 0, 0, '', 1),
  (1, 'HF0101', 'HF01', '一', '主变压器系统', '', '', 1, 0, '', 2),
  (1, 'HF010101', 'HF0101', '1', '主变压器', '', '台', 2, 1, '-1', 3),
  (1, 'HF0102', 'HF01', '二', '配电装置', '', '', 1, 1, '', 4),
  (2, 'HF01', 'HF01', '', '架空线路工程', '', '', 0, 0, '', 1),
  (2, 'HF0101', 'HF01', '一', '基础工程', '', '', 1, 1, '', 2),
  (2, 'HF0102', 'HF01', '二', '杆塔工程', '', '', 1, 1, '', 3),
  (2, 'HF0103', 'HF01', '三', '架线工程', '', '', 1, 1, '', 4),
  (3, 'HF01', 'HF01', '', '电缆线路工程', '', '', 0, 0, '', 1),
  (3, 'HF0101', 'HF01', '一', '电缆敷设', '', '', 1, 1, '', 2),
  (5, 'HF01', 'HF01', '', '变电检修工程', '', '', 0, 0, '', 1),
  (5, 'HF0101', 'HF01', '一', '变电设备检修', '', '', 1, 1, '', 2),
  (6, 'HF01', 'HF01', '', '线路检修工程', '', '', 0, 0, '', 1),
  (6, 'HF0101', 'HF01', '一', '杆塔检修', '', '', 1, 1, '', 2),
  (6, 'HF0102', 'HF01', '二', '导线检修', '', '', 1, 1, '', 3),
  (7, 'HF01', 'HF01', '', '电缆检修工程', '', '', 0, 0, '', 1),
  (7, 'HF0101', 'HF01', '一', '电缆检修', '', '', 1, 1, '', 2);

-- Sample winter and rainy-season rates (%) by project kind, engineering kind (or demolition)
-- and region class Ⅰ to Ⅴ.
INSERT INTO flDYZJ (ZL, FL, DQ1, DQ2, DQ3, DQ4, DQ5) VALUES
  ('技改工程', '架空线路', 1.8, 2.4, 3, 3.6, 4.2),
  ('技改工程', '变电工程', 1.6, 2.1, 2.6, 3.1, 3.6),
  ('技改工程', '拆除工程', 0.8, 1, 1.2, 1.4, 1.6),
  ('技改工程', '电缆线路', 1.2, 1.5, 1.8, 2.1, 2.4),
  ('技改工程', '通信工程', 1, 1.3, 1.6, 1.9, 2.2),
  ('检修工程', '变电工程', 1.5, 2, 2.5, 3, 3.5),
  ('检修工程', '架空线路', 1.7, 2.3, 2.9, 3.5, 4.1),
  ('检修工程', '电缆线路', 1.1, 1.4, 1.7, 2, 2.3),
  ('检修工程', '通信工程', 0.9, 1.2, 1.5, 1.8, 2.1);

-- Sample tax rates (%) of a tax document by project class.
INSERT INTO flSJ (FL, WJ, LX) VALUES
  (3.48, '营业税及附加', '市区'),
  (3.41, '营业税及附加', '城镇'),
  (3.28, '营业税及附加', '乡村');

-- Sample special-region rates (%): 一般地区, 高海拔地区, 高纬度寒冷地区, 酷热地区.
INSERT INTO flTSZJ (ZL, DQ1, DQ2, DQ3, DQ4) VALUES
  ('技改工程', 0, 8, 5, 6),
  ('检修工程', 0, 10, 6, 7);

-- Sample material and machine price adjustments (%) by voltage class; LB is the first two
-- characters of the project kind and of the engineering kind.
INSERT INTO glCJTZ (WJH, SF, LB, TZ1, TZ2, TZ3, TZ4) VALUES
  ('豫电定〔2013〕2号', '河南', '技改变电', '5.2', '4.8', '4.1', '3.5'),
  ('豫电定〔2013〕2号', '河南', '技改架空', '6.3', '5.9', '5.1', '4.4'),
  ('豫电定〔2013〕2号', '河南', '检修架空', '3.1', '2.9', '2.5', '2.2'),
  ('电定造〔2011〕6号', '', '检修架空', '0', '0', '0', '0');

-- Sample price-difference sheet for sheet kinds 1 to 3: a header line (SJLB 1), the evaluated
-- lines (SJLB 2: the three adjustment lines whose formulas the parameters write, the subtotal
-- and the tax) and the total line (SJLB 8).
INSERT INTO glBZJC (ZLID, FLID, ZLB, XH, XM, YJ, FY, BeiZhu, SJLB, PX, bzYJ) VALUES
  ('01', '01', 1, '一', '建筑工程', '', 0, '', 1, 1, ''),
  ('0101', '01', 1, '1', '人工费调整', '', 0, '', 2, 2, ''),
  ('0102', '01', 1, '2', '材料费调整', '', 0, '', 2, 3, ''),
  ('0103', '01', 1, '3', '机械费调整', '', 0, '', 2, 4, ''),
  ('0104', '01', 1, '4', '小计', '1～3之和', 0, '', 2, 5, '1～3之和'),
  ('0105', '01', 1, '5', '税金', '小计×3.41%', 0, '营业税及附加', 2, 6, '小计×3.41%'),
  ('0106', '01', 1, '', '合计', '小计+税金', 0, '', 8, 7, '小计+税金'),
  ('02', '02', 2, '二', '安装工程', '', 0, '', 1, 1, ''),
  ('0201', '02', 2, '1', '人工费调整', '', 0, '', 2, 2, ''),
  ('0202', '02', 2, '2', '材料费调整', '', 0, '', 2, 3, ''),
  ('0203', '02', 2, '3', '机械费调整', '', 0, '', 2, 4, ''),
  ('0204', '02', 2, '4', '小计', '1～3之和', 0, '', 2, 5, '1～3之和'),
  ('0205', '02', 2, '5', '税金', '小计×3.41%', 0, '营业税及附加', 2, 6, '小计×3.41%'),
  ('0206', '02', 2, '', '合计', '小计+税金', 0, '', 8, 7, '小计+税金'),
  ('03', '03', 3, '三', '拆除工程', '', 0, '', 1, 1, ''),
  ('0301', '03', 3, '1', '人工费调整', '', 0, '', 2, 2, ''),
  ('0302', '03', 3, '2', '材料费调整', '', 0, '', 2, 3, ''),
  ('0303', '03', 3, '3', '机械费调整', '', 0, '', 2, 4, ''),
  ('0304', '03', 3, '4', '小计', '1～3之和', 0, '', 2, 5, '1～3之和'),
  ('0305', '03', 3, '5', '税金', '小计×3.41%', 0, '营业税及附加', 2, 6, '小计×3.41%'),
  ('0306', '03', 3, '', '合计', '小计+税金', 0, '', 8, 7, '小计+税金');

-- Sample main-material (LX 1), equipment (2) and spare-part (3) adjustment lines.
INSERT INTO glZSTZ (LX, TZ, XM, GX, BZTZ, bzGX, PX) VALUES
  (1, 0, '主材价差调整', '税前主材费×0%', 1, '税前主材费×0%', 1),
  (2, 0, '设备价差调整', '税前设备费×0%', 1, '税前设备费×0%', 2),
  (3, 0, '配件价差调整', '税前配件费×0%', 1, '税前配件费×0%', 3);

-- Sample shapes of the shape-quantity calculator, by category in list order; a description
-- may carry a default value between full-width parentheses.
INSERT INTO glTXSL (LX, MC, GS, BL, BM) VALUES ('土方开挖', '基坑土方(放坡开挖)',
  '(a+2*c+k*h)*(b+2*c+k*h)*h+k^2*h^3/3', 'a,b,c,h,k',
  '坑底长a,坑底宽b,工作面宽c（0.3）,挖深h,放坡系数k（0.33）');
INSERT INTO glTXSL (LX, MC, GS, BL, BM) VALUES ('土方开挖', '基槽开挖(双面放边坡)',
  '(b+2*c+k*h)*h*L', 'b,c,h,k,L', '槽底宽b,工作面宽c（0.3）,挖深h,放坡系数k（0.33）,槽长L');
INSERT INTO glTXSL (LX, MC, GS, BL, BM) VALUES ('土方开挖', '人工挖孔桩(挖土)',
  '3.1416*r^2*h', 'r,h', '桩孔半径r,桩孔深h');
INSERT INTO glTXSL (LX, MC, GS, BL, BM) VALUES ('基础混凝土', '杯型基础（体积）',
  'a*b*h1+a1*b1*h2-c*d*h3', 'a,b,h1,a1,b1,h2,c,d,h3',
  '底台长a,底台宽b,底台高h1,上台长a1,上台宽b1,上台高h2,杯口长c,杯口宽d,杯口深h3');
INSERT INTO glTXSL (LX, MC, GS, BL, BM) VALUES ('基础混凝土', '人工挖孔桩（体积）',
  '3.1416*r^2*h', 'r,h', '桩身半径r,桩身长h');

-- Sample hardware items: the first row of an item carries the formula, whether quantities are
-- entered and the titles of its model table; parameter rows name the symbols of the formula;
-- model rows hold the standard sizes and weights.
INSERT INTO glWJJS (LX, MC, GS, SL, LM) VALUES ('钢材', '圆钢', 'G=0.00617*d^2', 1,
  '直径(mm),理论重量(kg/m)');
INSERT INTO glWJJS (LX, MC, NM, BL, SM) VALUES ('钢材', '圆钢', '直径', 'd', '直径(mm)');
INSERT INTO glWJJS (LX, MC, NM, BL, SM) VALUES ('钢材', '圆钢', '理论重量', 'G', '理论重量');
INSERT INTO glWJJS (LX, MC, L1, L2) VALUES ('钢材', '圆钢', '10', '0.617');
INSERT INTO glWJJS (LX, MC, L1, L2) VALUES ('钢材', '圆钢', '12', '0.888');
INSERT INTO glWJJS (LX, MC, L1, L2) VALUES ('钢材', '圆钢', '16', '1.578');
INSERT INTO glWJJS (LX, MC, GS, SL, LM) VALUES ('导线', '钢芯铝绞线', 'G=[a*2.703+s*7.8]', 1,
  '型号,外径(mm),计算重量(kg/km),拉断力(N)');
INSERT INTO glWJJS (LX, MC, NM, BL, SM) VALUES ('导线', '钢芯铝绞线', '铝截面', 'a', '铝截面(mm2)');
INSERT INTO glWJJS (LX, MC, NM, BL, SM) VALUES ('导线', '钢芯铝绞线', '钢截面', 's', '钢截面(mm2)');
INSERT INTO glWJJS (LX, MC, NM, BL, SM) VALUES ('导线', '钢芯铝绞线', '理论重量', 'G', '理论重量');
INSERT INTO glWJJS (LX, MC, L1, L2, L3, L4) VALUES ('导线', '钢芯铝绞线', 'LGJ-95/15', '13.61', '380.8', '35000');
INSERT INTO glWJJS (LX, MC, L1, L2, L3, L4) VALUES ('导线', '钢芯铝绞线', 'LGJ-185/30', '18.88', '732.6', '64320');
INSERT INTO glWJJS (LX, MC, GS, SL, LM) VALUES ('导线', '铝包钢绞线', 'G=s*6.6', 1,
  '型号,截面(mm2),外径(mm),计算重量(kg/km)');
INSERT INTO glWJJS (LX, MC, NM, BL, SM) VALUES ('导线', '铝包钢绞线', '截面', 's', '截面(mm2)');
INSERT INTO glWJJS (LX, MC, NM, BL, SM) VALUES ('导线', '铝包钢绞线', '理论重量', 'G', '理论重量');
INSERT INTO glWJJS (LX, MC, L1, L2, L3, L4) VALUES ('导线', '铝包钢绞线', 'JLB20A-50', '49.48', '9.0', '330.9');

-- Sample report catalogue, one row per report template under "Report/<template set>/技改工程/"
-- (LB 0) or ".../检修工程/" (LB 1), listed in ID order; the cover and the notes come first.
-- BJ is the report kind that selects the report's query; the words of MC steer the material
-- queries. The fee summaries and the material detail tables, whole and per supplier, are printed
-- only with the setting that lists them on their own (off by default).
INSERT INTO glBGBH (LB, MC, TJ, GZBM, BJ, BH, SZ) VALUES
  (0, '报表封面', '', '封面', 1, '01', 1),
  (0, '编制说明', '', '编制说明', 2, '02', 1),
  (0, '工程总汇总表', '', '总汇总表', 3, '03', 1),
  (0, '变电工程总预算表', '', '表一甲', 4, '04', 1),
  (0, '架空线路工程总预算表', '', '表一乙', 5, '05', 1),
  (0, '电缆线路工程总预算表', '', '表一丙', 6, '06', 1),
  (0, '安装工程费用汇总表', '', '表二甲', 7, '07', 1),
  (0, '建筑工程费用汇总表', '', '表二乙', 8, '08', 1),
  (0, '拆除工程费用汇总表', '', '表二丙', 9, '09', 1),
  (0, '安装工程取费汇总表', '', '安装取费汇总表', 10, '10', 0),
  (0, '建筑工程取费汇总表', '', '建筑取费汇总表', 11, '11', 0),
  (0, '拆除工程取费汇总表', '', '拆除取费汇总表', 12, '12', 0),
  (0, '安装工程取费表', '', '安装取费表', 13, '13', 1),
  (0, '建筑工程取费表', '', '建筑取费表', 14, '14', 1),
  (0, '拆除工程取费表', '', '拆除取费表', 15, '15', 1),
  (0, '安装工程预算表', '', '表三甲', 16, '16', 1),
  (0, '建筑工程预算表', '', '表三乙', 17, '17', 1),
  (0, '拆除工程预算表', '', '表三丙', 18, '18', 1),
  (0, '其他费用预算表', '', '表四', 19, '19', 1),
  (0, '安装主材汇总表', '', '安装主材汇总表', 20, '20', 1),
  (0, '安装主材明细表', '', '安装主材明细表', 21, '21', 0),
  (0, '安装设备汇总表', '', '安装设备汇总表', 22, '22', 1),
  (0, '安装设备明细表', '', '安装设备明细表', 23, '23', 0),
  (0, '甲供安装主材汇总表', '', '甲供主材汇总表', 24, '24', 1),
  (0, '乙供安装主材汇总表', '', '乙供主材汇总表', 25, '25', 1),
  (0, '甲供安装设备汇总表', '', '甲供设备汇总表', 27, '27', 1),
  (0, '乙供安装设备汇总表', '', '乙供设备汇总表', 28, '28', 1),
  (0, '甲供安装主材明细表', '', '甲供主材明细表', 29, '29', 0),
  (0, '乙供安装主材明细表', '', '乙供主材明细表', 30, '30', 0),
  (0, '甲供安装设备明细表', '', '甲供设备明细表', 31, '31', 0),
  (0, '乙供安装设备明细表', '', '乙供设备明细表', 32, '32', 0),
  (0, '建筑主材汇总表', '', '建筑主材汇总表', 26, '26', 1),
  (0, '安装材料汇总表', '', '安装材料汇总表', 44, '44', 1),
  (0, '安装机械汇总表', '', '安装机械汇总表', 45, '45', 1),
  (0, '建筑材料汇总表', '', '建筑材料汇总表', 46, '46', 1),
  (0, '拆除机械汇总表', '', '拆除机械汇总表', 49, '49', 1),
  (0, '编制年价差计算表', 'BZJC', '编制年价差', 50, '50', 1),
  (0, '人材机调整汇总表', '', '人材机调整', 51, '51', 1),
  (0, '材料价差表', '', '材料价差', 52, '52', 1),
  (0, '机械价差表', '', '机械价差', 53, '53', 1),
  (1, '报表封面', '', '封面', 1, '01', 1),
  (1, '编制说明', '', '编制说明', 2, '02', 1),
  (1, '工程总汇总表', '', '总汇总表', 3, '03', 1),
  (1, '变电检修工程总预算表', '', '表一甲', 4, '04', 1),
  (1, '架空线路检修工程总预算表', '', '表一乙', 5, '05', 1),
  (1, '电缆线路检修工程总预算表', '', '表一丙', 6, '06', 1),
  (1, '检修工程费用汇总表', '', '表二', 7, '07', 1),
  (1, '检修工程取费汇总表', '', '检修取费汇总表', 10, '10', 0),
  (1, '检修工程取费表', '', '检修取费表', 13, '13', 1),
  (1, '检修工程预算表', '', '表三', 16, '16', 1),
  (1, '其他费用预算表', '', '表四', 19, '19', 1),
  (1, '配件汇总表', '', '配件汇总表', 20, '20', 1),
  (1, '配件明细表', '', '配件明细表', 21, '21', 0),
  (1, '甲供配件汇总表', '', '甲供配件汇总表', 22, '22', 1),
  (1, '乙供配件汇总表', '', '乙供配件汇总表', 23, '23', 1),
  (1, '甲供配件明细表', '', '甲供配件明细表', 24, '24', 0),
  (1, '乙供配件明细表', '', '乙供配件明细表', 25, '25', 0),
  (1, '检修材料汇总表', '', '检修材料汇总表', 44, '44', 1),
  (1, '检修机械汇总表', '', '检修机械汇总表', 45, '45', 1),
  (1, '编制年价差计算表', 'BZJC', '编制年价差', 50, '50', 1),
  (1, '材料价差表', '', '材料价差', 52, '52', 1),
  (1, '机械价差表', '', '机械价差', 53, '53', 1);
