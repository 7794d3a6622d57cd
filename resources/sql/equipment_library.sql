-- A sample equipment-material library ("设备材料库/2008华中送电装材.jgsc"): one row per
-- material or piece of equipment. Numeric columns default to 0 and SB to 0 (material),
-- because rows are inserted naming only a few columns. Prices and weights are sample values.
CREATE TABLE SCB (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  PX INTEGER DEFAULT 0,
  DH TEXT,
  MC TEXT,
  GG TEXT,
  DW TEXT,
  SB INTEGER NOT NULL DEFAULT 0,
  SCJG REAL DEFAULT 0,
  DZ NUMERIC DEFAULT 0,
  BZXS NUMERIC DEFAULT 0,
  YSFL TEXT,
  XHXS NUMERIC DEFAULT 0,
  LY TEXT,
  ZL TEXT,
  ZJF TEXT,
  CLYT TEXT,
  Ini TEXT,
  ppbz INTEGER DEFAULT 0,
  BeiZhu TEXT
);

INSERT INTO SCB (PX, DH, MC, GG, DW, SB, SCJG, DZ, BZXS, YSFL, XHXS, LY, ZL, ZJF, CLYT)
VALUES
  (1, 'C0101', '钢芯铝绞线', 'LGJ-240/30', 't', 0, 16800, 1000, 1.05, '线材', 0.8, '甲供', '导线', 'GXLJXLGJ-240/30', '导线'),
  (2, 'C0102', '钢芯铝绞线', 'LGJ-185/25', 't', 0, 16500, 1000, 1.05, '线材', 0.8, '甲供', '导线', 'GXLJXLGJ-185/25', '导线'),
  (3, 'C0201', '镀锌钢绞线', 'GJ-50', 't', 0, 7200, 1000, 1.05, '线材', 0.8, '乙供', '地线', 'DXGJXGJ-50', '地线'),
  (4, 'C0301', '悬式绝缘子', 'XP-70', '片', 0, 38, 4.8, 1.1, '绝缘子', 2, '乙供', '绝缘子', 'XSJYZXP-70', '绝缘'),
  (5, 'C0401', '耐张线夹', 'NY-240/30', '套', 0, 95, 2.1, 1.1, '金具', 1, '乙供', '金具', 'NZXJNY-240/30', '金具'),
  (6, 'C0501', '角钢塔', 'Q345', 't', 0, 8600, 1000, 1.0, '塔材', 0.5, '甲供', '铁塔', 'JGTQ345', '杆塔'),
  (7, 'C0601', '环形混凝土电杆', 'Φ190×12m', '根', 0, 1450, 1100, 1.0, '砼杆', 0.5, '甲供', '电杆', 'HXHNTDGΦ190×12M', '杆塔'),
  (8, 'S0101', '柱上断路器', 'ZW32-12/630', '台', 1, 18500, 160, 1.0, '', 0, '甲供', '开关设备', 'ZSDLQZW32-12/630', '设备'),
  (9, 'S0201', '配电变压器', 'S11-M-400/10', '台', 1, 52000, 1450, 1.0, '', 0, '甲供', '变压器', 'PDBYQS11-M-400/10', '设备');
