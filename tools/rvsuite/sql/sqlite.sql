-- Suite tables that RV reads or writes, SQLite dialect.
-- Dates are kept in the form the program writes them ('YYYY/MM/DD HH:MM:SS' text); the
-- five optional booking columns (CustMark, AreaName, Contact, SalesRep, PAmtNote) are added
-- by RV itself at start-up. SQLite has no stored procedures: RV keeps the xxNO counter itself.

CREATE TABLE xxPARAM (
    ParamID     varchar(30)  NOT NULL PRIMARY KEY,
    ParamValue  nvarchar(255) NULL,
    UpdDate     datetime     NULL,
    FileDate    datetime     NULL
);

CREATE TABLE xxCODE (
    CodeType    varchar(20)  NOT NULL,
    Code        varchar(20)  NOT NULL,
    Dscp        nvarchar(50) NULL,
    Remark      nvarchar(100) NULL,
    PRIMARY KEY (CodeType, Code)
);

CREATE TABLE xxNO (
    NoCode      varchar(10)  NOT NULL,
    NoBy        varchar(20)  NOT NULL,
    NoNext      integer      NOT NULL,
    FileDate    datetime     NULL,
    UpdDate     datetime     NULL,
    PRIMARY KEY (NoCode, NoBy)
);

CREATE TABLE xxAPLOG (
    UserID      varchar(20)  NULL,
    LoginWS     varchar(50)  NULL,
    ProgID      varchar(20)  NULL,
    ActionID    varchar(20)  NULL,
    LogMsg      nvarchar(1000) NULL,
    Remark      nvarchar(1000) NULL,
    FileDate    datetime     NULL
);

CREATE TABLE ID_User (
    UserID      varchar(20)  NOT NULL PRIMARY KEY,
    UserName    nvarchar(20) NULL,
    GrpID       varchar(20)  NULL
);

CREATE TABLE ID_Right (
    GrpID       varchar(20)  NOT NULL,
    APID        varchar(20)  NOT NULL,
    ProgID      varchar(20)  NOT NULL,
    RFlag       varchar(1)   NULL,
    AFlag       varchar(1)   NULL,
    DFlag       varchar(1)   NULL,
    UFlag       varchar(1)   NULL,
    QFlag       varchar(1)   NULL,
    PFlag       varchar(1)   NULL,
    PRIMARY KEY (GrpID, APID, ProgID)
);

CREATE TABLE TblArea (
    AreaNo      integer      NOT NULL PRIMARY KEY,
    AreaName    nvarchar(20) NULL
);

CREATE TABLE TblInfo (
    AreaNo      integer      NOT NULL,
    TblNo       integer      NOT NULL,
    TblName     nvarchar(20) NOT NULL,
    TblSeat     integer      NULL,
    Remark      nvarchar(100) NULL,
    SeqCount    integer      NULL DEFAULT 0,
    PRIMARY KEY (AreaNo, TblNo)
);
CREATE INDEX ix_TblInfo_TblName ON TblInfo (TblName);

CREATE TABLE TblBook (
    RNo         INTEGER PRIMARY KEY AUTOINCREMENT,
    OPDate      datetime     NULL,
    BookNo      varchar(20)  NULL,
    AreaNo      integer      NULL,
    TblNo       integer      NULL,
    TblName     nvarchar(20) NULL,
    BookTerm    varchar(10)  NULL,
    BookTime    varchar(5)   NULL,
    LeaveTime   varchar(5)   NULL,
    SeatTime    varchar(5)   NULL,
    CheckNo     varchar(20)  NULL,
    CustNo      varchar(20)  NULL,
    CustName    nvarchar(40) NULL,
    Tel         varchar(30)  NULL,
    CustTotal   integer      NULL,
    Status      nvarchar(10) NULL,
    Remark      nvarchar(255) NULL,
    UserID      varchar(20)  NULL,
    BookCust    integer      NULL,
    CFlag       nvarchar(10) NULL,
    TFlag       varchar(1)   NULL,
    JFlag       varchar(1)   NULL,
    FileDate    datetime     NULL,
    UpdDate     datetime     NULL
);
CREATE INDEX ix_TblBook_Date ON TblBook (OPDate, BookTerm);
CREATE INDEX ix_TblBook_BookNo ON TblBook (BookNo);

CREATE TABLE Cust (
    CustNo      varchar(20)  NOT NULL PRIMARY KEY,
    CustName    nvarchar(40) NULL,
    Tel1        varchar(30)  NULL,
    Dept        nvarchar(40) NULL,
    Title       nvarchar(20) NULL,
    BNo         varchar(10)  NULL,
    TPoint      integer      NULL,
    DiscRate    real         NULL,
    FileDate    datetime     NULL
);

CREATE TABLE ORDERH (
    OrderPID    varchar(20)  NOT NULL,
    OPDate      datetime     NULL,
    OrderDate   datetime     NULL,
    BillTime    datetime     NULL
);
CREATE INDEX ix_ORDERH_OrderPID ON ORDERH (OrderPID);

CREATE TABLE ORDERI (
    OrderPID    varchar(20)  NOT NULL,
    SeqNo       integer      NOT NULL,
    RefCheckNo  varchar(20)  NULL,
    ItemName    nvarchar(40) NULL,
    Qty         integer      NULL,
    RefKPType   varchar(2)   NULL,
    OrderDate   datetime     NULL,
    OPDate      datetime     NULL
);
CREATE INDEX ix_ORDERI_OrderPID ON ORDERI (OrderPID);

CREATE TABLE OCHECK (
    CheckNo     varchar(20)  NOT NULL PRIMARY KEY,
    OPDate      datetime     NULL,
    BillTime    datetime     NULL,
    VIPNo       varchar(20)  NULL,
    CheckAmt    integer      NULL
);
CREATE INDEX ix_OCHECK_VIPNo ON OCHECK (VIPNo);

-- The two tables RV upgrades at start-up: MatType is widened, OldVIPNo is added.
CREATE TABLE MATLIST (
    MatNo       varchar(20)  NOT NULL PRIMARY KEY,
    MatName     nvarchar(40) NULL,
    MatType     nvarchar(10) NULL
);

CREATE TABLE VIPPointI (
    VIPNo       varchar(20)  NOT NULL,
    PointDate   datetime     NOT NULL,
    Point       integer      NULL,
    Remark      nvarchar(100) NULL
);
