-- The delivered database: the base tables and the rows a fresh installation
-- starts with. The upgrade steps run at every login add the later columns
-- (student cycle and dates, fixed items, receipt type, SMS counters, sex,
-- payment cycle), the SMS tables, the phrase table and settings rows 6 to 9.
--
-- Conventions: yes/no columns are INTEGER NOT NULL DEFAULT 0 holding -1 (yes)
-- or 0 (no); text compares without regard to letter case (COLLATE NOCASE);
-- dates are text 'yyyy-mm-dd', time stamps 'yyyy-mm-dd hh:mm:ss'.
-- Keys of the keyed tables come from xt_tablekey and are always written.

-- Students
CREATE TABLE aa_company (
    companyid      INTEGER PRIMARY KEY,
    tablecode      TEXT COLLATE NOCASE,
    name           TEXT COLLATE NOCASE,
    namecode       TEXT COLLATE NOCASE,
    stuclass_name  TEXT COLLATE NOCASE,
    linkman        TEXT COLLATE NOCASE,
    phone          TEXT COLLATE NOCASE,
    adr            TEXT COLLATE NOCASE,
    remark         TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX ux_aa_company_tablecode ON aa_company(tablecode);
CREATE INDEX ix_aa_company_name ON aa_company(name);
CREATE INDEX ix_aa_company_namecode ON aa_company(namecode);
CREATE INDEX ix_aa_company_stuclass ON aa_company(stuclass_name);
-- Serial numbers read from the last characters of the student number (a
-- numbering rule that runs on across prefixes), one index per width.
CREATE INDEX ix_aa_company_tail2 ON aa_company(substr(tablecode,-2));
CREATE INDEX ix_aa_company_tail3 ON aa_company(substr(tablecode,-3));
CREATE INDEX ix_aa_company_tail4 ON aa_company(substr(tablecode,-4));
CREATE INDEX ix_aa_company_tail5 ON aa_company(substr(tablecode,-5));
CREATE INDEX ix_aa_company_tail6 ON aa_company(substr(tablecode,-6));
CREATE INDEX ix_aa_company_tail7 ON aa_company(substr(tablecode,-7));
CREATE INDEX ix_aa_company_tail8 ON aa_company(substr(tablecode,-8));

-- Classes, units, payment methods, receipt remarks
CREATE TABLE aa_stuclass (
    stuclassid  INTEGER PRIMARY KEY,
    name        TEXT COLLATE NOCASE,
    namecode    TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX ux_aa_stuclass_name ON aa_stuclass(name);

CREATE TABLE aa_unit (
    unitid    INTEGER PRIMARY KEY,
    name      TEXT COLLATE NOCASE,
    namecode  TEXT COLLATE NOCASE
);
CREATE INDEX ix_aa_unit_name ON aa_unit(name);

CREATE TABLE aa_chargetype (
    chargetypeid  INTEGER PRIMARY KEY,
    name          TEXT COLLATE NOCASE,
    namecode      TEXT COLLATE NOCASE
);
CREATE INDEX ix_aa_chargetype_name ON aa_chargetype(name);

CREATE TABLE aa_remark (
    remarkid  INTEGER PRIMARY KEY,
    name      TEXT COLLATE NOCASE,
    namecode  TEXT COLLATE NOCASE
);
CREATE INDEX ix_aa_remark_name ON aa_remark(name);

-- Fee items and their category tree
CREATE TABLE aa_goods (
    goodsid      INTEGER PRIMARY KEY,
    tablecode    TEXT COLLATE NOCASE,
    name         TEXT COLLATE NOCASE,
    namecode     TEXT COLLATE NOCASE,
    goodstypeid  INTEGER DEFAULT 0,
    goodsmodal   TEXT COLLATE NOCASE,
    unit_name    TEXT COLLATE NOCASE,
    price        REAL DEFAULT 0,
    barcode      TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX ux_aa_goods_tablecode ON aa_goods(tablecode);
CREATE INDEX ix_aa_goods_name ON aa_goods(name);
CREATE INDEX ix_aa_goods_barcode ON aa_goods(barcode);
CREATE INDEX ix_aa_goods_goodstypeid ON aa_goods(goodstypeid);

CREATE TABLE aa_goodstype (
    goodstypeid  INTEGER PRIMARY KEY,
    parentid     INTEGER DEFAULT -1,
    name         TEXT COLLATE NOCASE,
    namecode     TEXT COLLATE NOCASE,
    tablecode    TEXT COLLATE NOCASE,
    levelcode    TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX ux_aa_goodstype_tablecode ON aa_goodstype(tablecode);
CREATE INDEX ix_aa_goodstype_levelcode ON aa_goodstype(levelcode);
CREATE INDEX ix_aa_goodstype_parentid ON aa_goodstype(parentid);

-- Staff; the rows with loginflag set are the operators
CREATE TABLE aa_staff (
    staffid       INTEGER PRIMARY KEY,
    tablecode     TEXT COLLATE NOCASE,
    name          TEXT COLLATE NOCASE,
    namecode      TEXT COLLATE NOCASE,
    type          TEXT COLLATE NOCASE,
    loginflag     INTEGER NOT NULL DEFAULT 0,
    loginpwd      TEXT,
    idlemin       INTEGER DEFAULT 0,
    printpreview  INTEGER NOT NULL DEFAULT 0,
    defaultprint  INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_aa_staff_name ON aa_staff(name);
CREATE INDEX ix_aa_staff_tablecode ON aa_staff(tablecode);

-- Receipts
CREATE TABLE ss_sale (
    saleid        INTEGER PRIMARY KEY,
    billdate      TEXT,
    billcode      TEXT COLLATE NOCASE,
    opname        TEXT COLLATE NOCASE,
    companyname   TEXT COLLATE NOCASE,
    stuclassname  TEXT COLLATE NOCASE,
    linkman       TEXT COLLATE NOCASE,
    phone         TEXT COLLATE NOCASE,
    adr           TEXT COLLATE NOCASE,
    zgname        TEXT COLLATE NOCASE,
    kjname        TEXT COLLATE NOCASE,
    skrname       TEXT COLLATE NOCASE,
    skfsname      TEXT COLLATE NOCASE,
    remark        TEXT COLLATE NOCASE,
    totalamt      REAL DEFAULT 0,
    cnamt         TEXT,
    f1 TEXT, j1 TEXT, y1 TEXT, s1 TEXT, b1 TEXT, q1 TEXT, w1 TEXT, sw1 TEXT, bw1 TEXT, qw1 TEXT,
    printqty      INTEGER DEFAULT 0,
    content       TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX ux_ss_sale_billcode ON ss_sale(billcode);
CREATE INDEX ix_ss_sale_billdate ON ss_sale(billdate);
-- A student's receipts by date (the save's check for a later receipt).
CREATE INDEX ix_ss_sale_company_billdate ON ss_sale(companyname, billdate);
CREATE INDEX ix_ss_sale_stuclassname ON ss_sale(stuclassname);
-- The receipt query's search by total amount.
CREATE INDEX ix_ss_sale_totalamt ON ss_sale(totalamt);
-- The serial number of a receipt code that runs on across prefixes is read
-- from the code's last characters: one index per width of the numbering rule.
CREATE INDEX ix_ss_sale_tail2 ON ss_sale(substr(billcode,-2));
CREATE INDEX ix_ss_sale_tail3 ON ss_sale(substr(billcode,-3));
CREATE INDEX ix_ss_sale_tail4 ON ss_sale(substr(billcode,-4));
CREATE INDEX ix_ss_sale_tail5 ON ss_sale(substr(billcode,-5));
CREATE INDEX ix_ss_sale_tail6 ON ss_sale(substr(billcode,-6));
CREATE INDEX ix_ss_sale_tail7 ON ss_sale(substr(billcode,-7));
CREATE INDEX ix_ss_sale_tail8 ON ss_sale(substr(billcode,-8));

CREATE TABLE ss_saledetail (
    saleid        INTEGER,
    saledetailid  INTEGER PRIMARY KEY,
    tablecode     TEXT COLLATE NOCASE,
    name          TEXT COLLATE NOCASE,
    goodsmodal    TEXT COLLATE NOCASE,
    unit_name     TEXT COLLATE NOCASE,
    qty           REAL DEFAULT 0,
    price         REAL DEFAULT 0,
    amt           REAL DEFAULT 0,
    remark        TEXT COLLATE NOCASE,
    f1 TEXT, j1 TEXT, y1 TEXT, s1 TEXT, b1 TEXT, q1 TEXT, w1 TEXT, sw1 TEXT, bw1 TEXT, qw1 TEXT
);
CREATE INDEX ix_ss_saledetail_saleid ON ss_saledetail(saleid);
CREATE INDEX ix_ss_saledetail_tablecode ON ss_saledetail(tablecode);

-- Key counters, one row per keyed table
CREATE TABLE xt_tablekey (
    tablename  TEXT COLLATE NOCASE NOT NULL,
    maxkey     INTEGER
);
CREATE UNIQUE INDEX ux_xt_tablekey_tablename ON xt_tablekey(tablename);

-- Operator log
CREATE TABLE xt_log (
    logid      INTEGER PRIMARY KEY,
    opname     TEXT COLLATE NOCASE,
    opdate     TEXT,
    opcontent  TEXT COLLATE NOCASE,
    billcode   TEXT COLLATE NOCASE,
    billid     INTEGER DEFAULT 0,
    logflag    INTEGER DEFAULT 0
);
CREATE INDEX ix_xt_log_opdate ON xt_log(opdate);
CREATE INDEX ix_xt_log_billid ON xt_log(billid, logflag);

-- Settings
CREATE TABLE xt_accountset (
    accountsetid  INTEGER PRIMARY KEY,
    cfgkey        TEXT COLLATE NOCASE,
    cfgvalues     TEXT,
    name          TEXT COLLATE NOCASE,
    remark        TEXT COLLATE NOCASE,
    typeflag      INTEGER DEFAULT 0
);

-- Numbering rules
CREATE TABLE xt_billconfig (
    billconfigid   INTEGER PRIMARY KEY,
    billtype       TEXT COLLATE NOCASE,
    billmark       TEXT COLLATE NOCASE,
    codetype       TEXT,
    separator      TEXT,
    startno        TEXT,
    example        TEXT COLLATE NOCASE,
    tablename      TEXT COLLATE NOCASE,
    dateseparator  INTEGER NOT NULL DEFAULT 0,
    notype         INTEGER NOT NULL DEFAULT 0
);

-- Company information; the newest row (highest id) is the current one
CREATE TABLE xt_userinfo (
    userinfoid  INTEGER PRIMARY KEY AUTOINCREMENT,
    username    TEXT COLLATE NOCASE,
    linkman     TEXT COLLATE NOCASE,
    phone       TEXT COLLATE NOCASE,
    fax         TEXT COLLATE NOCASE,
    zip         TEXT COLLATE NOCASE,
    adr         TEXT COLLATE NOCASE,
    userqty     INTEGER DEFAULT 1000,
    remark      TEXT COLLATE NOCASE
);

-- The remembered login (exactly one row)
CREATE TABLE xt_userloginpwd (
    name  TEXT COLLATE NOCASE,
    pwd   TEXT
);

-- Grid column settings
CREATE TABLE g_config (
    recid           INTEGER PRIMARY KEY,
    gridname        TEXT COLLATE NOCASE,
    defaultcaption  TEXT COLLATE NOCASE,
    colcaption      TEXT COLLATE NOCASE,
    colwidth        INTEGER DEFAULT 0,
    colno           INTEGER DEFAULT 0,
    defaultwidth    INTEGER DEFAULT 0,
    defaultcolno    INTEGER DEFAULT 0
);
CREATE INDEX ix_g_config_gridname ON g_config(gridname);

-- Print styles
CREATE TABLE pr_printcfg (
    RecID         INTEGER PRIMARY KEY AUTOINCREMENT,
    stylename     TEXT COLLATE NOCASE,
    MydefineName  TEXT COLLATE NOCASE,
    PrintFile     TEXT COLLATE NOCASE,
    defaultstyle  INTEGER NOT NULL DEFAULT 0,
    DefaultName   TEXT COLLATE NOCASE,
    curno         INTEGER DEFAULT 0
);

-- ---------------------------------------------------------------------------
-- Delivered rows

INSERT INTO xt_accountset(accountsetid,cfgkey,cfgvalues,name,remark,typeflag) VALUES
 (1,'softname','','软件标题','主窗口标题，为空时使用默认标题',0),
 (2,'rowcnt','10','单据明细行数','收据录入表格的明细行数(1-2000)',0),
 (3,'editminus','0','允许输入负数','1---是   0---否',0),
 (4,'receiptsample','0','收据单项目模式','1---是   0---否',0),
 (5,'amtpoint','2','金额小数位数','-1---不限   0至5---小数位数',0);

INSERT INTO xt_billconfig(billconfigid,billtype,billmark,codetype,separator,startno,example,tablename,dateseparator,notype) VALUES
 (1,'收费项目','XM','自定义','','0001','XM0001','aa_goods',0,-1),
 (2,'学员','XY','自定义','','00001','XY00001','aa_company',0,-1),
 (3,'员工','YG','自定义','','001','YG001','aa_staff',0,-1),
 (4,'收据','SK','年月日','-','0001','SK-20190430-0001','ss_sale',0,-1);

INSERT INTO g_config(recid,gridname,defaultcaption,colcaption,colwidth,colno,defaultwidth,defaultcolno) VALUES
 (1,'单据录入明细','序','序',30,0,30,0),
 (2,'单据录入明细','编号','编号',90,1,90,1),
 (3,'单据录入明细','名称','名称',160,2,160,2),
 (4,'单据录入明细','规格','规格',80,3,80,3),
 (5,'单据录入明细','单位','单位',50,4,50,4),
 (6,'单据录入明细','数量','数量',60,5,60,5),
 (7,'单据录入明细','单价','单价',80,6,80,6),
 (8,'单据录入明细','金额','金额',90,7,90,7),
 (9,'单据录入明细','备注','备注',150,8,150,8);

INSERT INTO pr_printcfg(stylename,MydefineName,PrintFile,defaultstyle,DefaultName,curno) VALUES
 ('默认收据','收据','ss_sale1.fr3',-1,'收据',1);

INSERT INTO aa_staff(staffid,tablecode,name,namecode,type,loginflag,loginpwd,idlemin,printpreview,defaultprint) VALUES
 (1,'YG001','admin','ADMIN','管理员',-1,NULL,0,-1,0);
INSERT INTO xt_tablekey(tablename,maxkey) VALUES ('aa_staff',1);

INSERT INTO xt_userinfo(username,linkman,phone,fax,zip,adr,userqty,remark) VALUES
 ('蓝澈软件（请填写您的学校名称）','','','','','',1000,'');

INSERT INTO xt_userloginpwd(name,pwd) VALUES ('','');
