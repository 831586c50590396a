-- Suite tables that RV reads or writes, PostgreSQL dialect.
-- Identifiers are unquoted lower case: the statements of the program name them in mixed case
-- and PostgreSQL folds those to lower case too. The five optional booking columns (custmark,
-- areaname, contact, salesrep, pamtnote) are added by RV itself at start-up.

CREATE TABLE xxparam (
    paramid     varchar(30)  NOT NULL PRIMARY KEY,
    paramvalue  varchar(255) NULL,
    upddate     timestamp(0) NULL,
    filedate    timestamp(0) NULL
);

CREATE TABLE xxcode (
    codetype    varchar(20)  NOT NULL,
    code        varchar(20)  NOT NULL,
    dscp        varchar(50)  NULL,
    remark      varchar(100) NULL,
    PRIMARY KEY (codetype, code)
);

CREATE TABLE xxno (
    nocode      varchar(10)  NOT NULL,
    noby        varchar(20)  NOT NULL,
    nonext      integer      NOT NULL,
    filedate    timestamp(0) NULL,
    upddate     timestamp(0) NULL,
    PRIMARY KEY (nocode, noby)
);

CREATE TABLE xxaplog (
    userid      varchar(20)  NULL,
    loginws     varchar(50)  NULL,
    progid      varchar(20)  NULL,
    actionid    varchar(20)  NULL,
    logmsg      varchar(1000) NULL,
    remark      varchar(1000) NULL,
    filedate    timestamp(0) NULL
);

CREATE TABLE id_user (
    userid      varchar(20)  NOT NULL PRIMARY KEY,
    username    varchar(20)  NULL,
    grpid       varchar(20)  NULL
);

CREATE TABLE id_right (
    grpid       varchar(20)  NOT NULL,
    apid        varchar(20)  NOT NULL,
    progid      varchar(20)  NOT NULL,
    rflag       varchar(1)   NULL,
    aflag       varchar(1)   NULL,
    dflag       varchar(1)   NULL,
    uflag       varchar(1)   NULL,
    qflag       varchar(1)   NULL,
    pflag       varchar(1)   NULL,
    PRIMARY KEY (grpid, apid, progid)
);

CREATE TABLE tblarea (
    areano      integer      NOT NULL PRIMARY KEY,
    areaname    varchar(20)  NULL
);

CREATE TABLE tblinfo (
    areano      integer      NOT NULL,
    tblno       integer      NOT NULL,
    tblname     varchar(20)  NOT NULL,
    tblseat     integer      NULL,
    remark      varchar(100) NULL,
    seqcount    integer      NULL DEFAULT 0,
    PRIMARY KEY (areano, tblno)
);
CREATE INDEX ix_tblinfo_tblname ON tblinfo (tblname);

CREATE TABLE tblbook (
    rno         serial       PRIMARY KEY,
    opdate      timestamp(0) NULL,
    bookno      varchar(20)  NULL,
    areano      integer      NULL,
    tblno       integer      NULL,
    tblname     varchar(20)  NULL,
    bookterm    varchar(10)  NULL,
    booktime    varchar(5)   NULL,
    leavetime   varchar(5)   NULL,
    seattime    varchar(5)   NULL,
    checkno     varchar(20)  NULL,
    custno      varchar(20)  NULL,
    custname    varchar(40)  NULL,
    tel         varchar(30)  NULL,
    custtotal   integer      NULL,
    status      varchar(10)  NULL,
    remark      varchar(255) NULL,
    userid      varchar(20)  NULL,
    bookcust    integer      NULL,
    cflag       varchar(10)  NULL,
    tflag       varchar(1)   NULL,
    jflag       varchar(1)   NULL,
    filedate    timestamp(0) NULL,
    upddate     timestamp(0) NULL
);
CREATE INDEX ix_tblbook_date ON tblbook (opdate, bookterm);
CREATE INDEX ix_tblbook_bookno ON tblbook (bookno);

CREATE TABLE cust (
    custno      varchar(20)  NOT NULL PRIMARY KEY,
    custname    varchar(40)  NULL,
    tel1        varchar(30)  NULL,
    dept        varchar(40)  NULL,
    title       varchar(20)  NULL,
    bno         varchar(10)  NULL,
    tpoint      integer      NULL,
    discrate    real         NULL,
    filedate    timestamp(0) NULL
);

CREATE TABLE orderh (
    orderpid    varchar(20)  NOT NULL,
    opdate      timestamp(0) NULL,
    orderdate   timestamp(0) NULL,
    billtime    timestamp(0) NULL
);
CREATE INDEX ix_orderh_orderpid ON orderh (orderpid);

CREATE TABLE orderi (
    orderpid    varchar(20)  NOT NULL,
    seqno       integer      NOT NULL,
    refcheckno  varchar(20)  NULL,
    itemname    varchar(40)  NULL,
    qty         integer      NULL,
    refkptype   varchar(2)   NULL,
    orderdate   timestamp(0) NULL,
    opdate      timestamp(0) NULL
);
CREATE INDEX ix_orderi_orderpid ON orderi (orderpid);

CREATE TABLE ocheck (
    checkno     varchar(20)  NOT NULL PRIMARY KEY,
    opdate      timestamp(0) NULL,
    billtime    timestamp(0) NULL,
    vipno       varchar(20)  NULL,
    checkamt    integer      NULL
);
CREATE INDEX ix_ocheck_vipno ON ocheck (vipno);

-- The two tables RV upgrades at start-up: mattype is widened, oldvipno is added.
CREATE TABLE matlist (
    matno       varchar(20)  NOT NULL PRIMARY KEY,
    matname     varchar(40)  NULL,
    mattype     varchar(10)  NULL
);

CREATE TABLE vippointi (
    vipno       varchar(20)  NOT NULL,
    pointdate   timestamp(0) NOT NULL,
    point       integer      NULL,
    remark      varchar(100) NULL
);

-- Booking numbers: one xxno row per (number code, group). The first call of a group hands out 1
-- and stores 2. The upsert takes the row lock, so concurrent callers queue on the row and
-- each gets its own number; a new group raced by two callers resolves through the key.
CREATE OR REPLACE FUNCTION getnonext(pnocode varchar, pnoby varchar)
RETURNS TABLE (pnonext integer, pnonextstr text)
LANGUAGE plpgsql
AS $$
DECLARE
    taken integer;
BEGIN
    INSERT INTO xxno AS x (nocode, noby, nonext, filedate, upddate)
    VALUES (pnocode, pnoby, 2, localtimestamp(0), localtimestamp(0))
    ON CONFLICT (nocode, noby)
    DO UPDATE SET nonext = x.nonext + 1, upddate = localtimestamp(0)
    RETURNING x.nonext - 1 INTO taken;

    pnonext := taken;
    IF taken <= 999 THEN
        pnonextstr := pnoby || '-' || lpad(taken::text, 3, '0');
    ELSE
        pnonextstr := pnoby || taken::text;
    END IF;
    RETURN NEXT;
END;
$$;

-- The booking board's change signal (rv_board_notify and its triggers) is created after this
-- script from the same statements RV's start-up upgrade uses (src/schema/change_triggers.cpp).
