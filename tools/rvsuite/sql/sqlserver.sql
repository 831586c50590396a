-- Suite tables that RV reads or writes, SQL Server dialect. Batches end with GO.
-- The five optional booking columns (CustMark, AreaName, Contact, SalesRep, PAmtNote) are
-- added by RV itself at start-up.

CREATE TABLE xxPARAM (
    ParamID     varchar(30)  NOT NULL PRIMARY KEY,
    ParamValue  nvarchar(255) NULL,
    UpdDate     datetime     NULL,
    FileDate    datetime     NULL
)
GO

CREATE TABLE xxCODE (
    CodeType    varchar(20)  NOT NULL,
    Code        varchar(20)  NOT NULL,
    Dscp        nvarchar(50) NULL,
    Remark      nvarchar(100) NULL,
    PRIMARY KEY (CodeType, Code)
)
GO

CREATE TABLE xxNO (
    NoCode      varchar(10)  NOT NULL,
    NoBy        varchar(20)  NOT NULL,
    NoNext      int      NOT NULL,
    FileDate    datetime     NULL,
    UpdDate     datetime     NULL,
    PRIMARY KEY (NoCode, NoBy)
)
GO

CREATE TABLE xxAPLOG (
    UserID      varchar(20)  NULL,
    LoginWS     varchar(50)  NULL,
    ProgID      varchar(20)  NULL,
    ActionID    varchar(20)  NULL,
    LogMsg      nvarchar(1000) NULL,
    Remark      nvarchar(1000) NULL,
    FileDate    datetime     NULL
)
GO

CREATE TABLE ID_User (
    UserID      varchar(20)  NOT NULL PRIMARY KEY,
    UserName    nvarchar(20) NULL,
    GrpID       varchar(20)  NULL
)
GO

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
)
GO

CREATE TABLE TblArea (
    AreaNo      int      NOT NULL PRIMARY KEY,
    AreaName    nvarchar(20) NULL
)
GO

CREATE TABLE TblInfo (
    AreaNo      int      NOT NULL,
    TblNo       int      NOT NULL,
    TblName     nvarchar(20) NOT NULL,
    TblSeat     int      NULL,
    Remark      nvarchar(100) NULL,
    SeqCount    int      NULL DEFAULT 0,
    PRIMARY KEY (AreaNo, TblNo)
)
GO
CREATE INDEX ix_TblInfo_TblName ON TblInfo (TblName)
GO

CREATE TABLE TblBook (
    RNo         int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    OPDate      datetime     NULL,
    BookNo      varchar(20)  NULL,
    AreaNo      int      NULL,
    TblNo       int      NULL,
    TblName     nvarchar(20) NULL,
    BookTerm    varchar(10)  NULL,
    BookTime    varchar(5)   NULL,
    LeaveTime   varchar(5)   NULL,
    SeatTime    varchar(5)   NULL,
    CheckNo     varchar(20)  NULL,
    CustNo      varchar(20)  NULL,
    CustName    nvarchar(40) NULL,
    Tel         varchar(30)  NULL,
    CustTotal   int      NULL,
    Status      nvarchar(10) NULL,
    Remark      nvarchar(255) NULL,
    UserID      varchar(20)  NULL,
    BookCust    int      NULL,
    CFlag       nvarchar(10) NULL,
    TFlag       varchar(1)   NULL,
    JFlag       varchar(1)   NULL,
    FileDate    datetime     NULL,
    UpdDate     datetime     NULL
)
GO
CREATE INDEX ix_TblBook_Date ON TblBook (OPDate, BookTerm)
GO
CREATE INDEX ix_TblBook_BookNo ON TblBook (BookNo)
GO

CREATE TABLE Cust (
    CustNo      varchar(20)  NOT NULL PRIMARY KEY,
    CustName    nvarchar(40) NULL,
    Tel1        varchar(30)  NULL,
    Dept        nvarchar(40) NULL,
    Title       nvarchar(20) NULL,
    BNo         varchar(10)  NULL,
    TPoint      int      NULL,
    DiscRate    float         NULL,
    FileDate    datetime     NULL
)
GO

CREATE TABLE ORDERH (
    OrderPID    varchar(20)  NOT NULL,
    OPDate      datetime     NULL,
    OrderDate   datetime     NULL,
    BillTime    datetime     NULL
)
GO
CREATE INDEX ix_ORDERH_OrderPID ON ORDERH (OrderPID)
GO

CREATE TABLE ORDERI (
    OrderPID    varchar(20)  NOT NULL,
    SeqNo       int      NOT NULL,
    RefCheckNo  varchar(20)  NULL,
    ItemName    nvarchar(40) NULL,
    Qty         int      NULL,
    RefKPType   varchar(2)   NULL,
    OrderDate   datetime     NULL,
    OPDate      datetime     NULL
)
GO
CREATE INDEX ix_ORDERI_OrderPID ON ORDERI (OrderPID)
GO

CREATE TABLE OCHECK (
    CheckNo     varchar(20)  NOT NULL PRIMARY KEY,
    OPDate      datetime     NULL,
    BillTime    datetime     NULL,
    VIPNo       varchar(20)  NULL,
    CheckAmt    int      NULL
)
GO
CREATE INDEX ix_OCHECK_VIPNo ON OCHECK (VIPNo)
GO

-- The two tables RV upgrades at start-up: MatType is widened, OldVIPNo is added.
CREATE TABLE MATLIST (
    MatNo       varchar(20)  NOT NULL PRIMARY KEY,
    MatName     nvarchar(40) NULL,
    MatType     nvarchar(10) NULL
)
GO

CREATE TABLE VIPPointI (
    VIPNo       varchar(20)  NOT NULL,
    PointDate   datetime     NOT NULL,
    Point       int      NULL,
    Remark      nvarchar(100) NULL
)
GO

-- Booking numbers: one xxNO row per (number code, group). The first call of a group hands out 1
-- and stores 2. UPDLOCK + HOLDLOCK keep the row (or, for a new group, the key range) locked
-- until commit, so two workstations calling at once queue and never get the same number.
CREATE PROCEDURE getNoNext
    @pNoCode varchar(10),
    @pNoBy   varchar(20),
    @pNoStr  varchar(40) OUTPUT,
    @pNoNext int OUTPUT
AS
BEGIN
    SET NOCOUNT ON;
    SET XACT_ABORT ON;
    SET @pNoNext = NULL;
    BEGIN TRANSACTION;
    SELECT @pNoNext = NoNext FROM xxNO WITH (UPDLOCK, HOLDLOCK)
     WHERE NoCode = @pNoCode AND NoBy = @pNoBy;
    IF @pNoNext IS NULL
    BEGIN
        SET @pNoNext = 1;
        INSERT INTO xxNO (NoCode, NoBy, NoNext, FileDate, UpdDate)
        VALUES (@pNoCode, @pNoBy, 2, getDate(), getDate());
    END
    ELSE
        UPDATE xxNO SET NoNext = NoNext + 1, UpdDate = getDate()
         WHERE NoCode = @pNoCode AND NoBy = @pNoBy;
    COMMIT TRANSACTION;
    IF @pNoNext <= 999
        SET @pNoStr = @pNoBy + '-' + RIGHT('000' + CAST(@pNoNext AS varchar(10)), 3);
    ELSE
        SET @pNoStr = @pNoBy + CAST(@pNoNext AS varchar(10));
END
GO
