-- Central database of the inspection system (@CORVANE_SQL_ENGINE@).
-- INSPECTIONS: one row per uploaded inspection or comment line. A comment row gives only
-- TagID and Comments, every other column is then NULL.
-- INSPECTIONPICTURES: the photograph (JPEG bytes) of an inspected device.
-- DeviceNames, DeviceManufacturers, DeviceOwners: the lists the programs offer; a name is
-- identified on a tag by a 16-bit CRC of its Windows-1252 bytes, not by a key here.

-- SCHEMAVERSION: the version of this schema in its one row. corvane-db upgrade raises it
-- one step at a time; each program refuses a database older than it needs.

CREATE TABLE SCHEMAVERSION (
  OneRow SMALLINT NOT NULL PRIMARY KEY CHECK (OneRow = 1),
  Version INTEGER NOT NULL
);
INSERT INTO SCHEMAVERSION (OneRow, Version) VALUES (1, 2);

CREATE TABLE INSPECTIONS (
  TagID INTEGER NOT NULL,
  DeviceName TEXT,
  DeviceMfr TEXT,
  Owner TEXT,
  Capacity TEXT,
  Speed TEXT,
  StateNumber TEXT,
  DatedTagNumber TEXT,
  InspectorBadge TEXT,
  InspectionType TEXT,
  DateInspected TEXT,
  ComplianceDate TEXT,
  ClearanceDate TEXT,
  VKZ152 SMALLINT,
  VKZ153 SMALLINT,
  VKZ154 SMALLINT,
  VKZ156 SMALLINT,
  VKZ157 SMALLINT,
  VKZ159 SMALLINT,
  VKZ1510 SMALLINT,
  VKZ1511 SMALLINT,
  VKZ1512 SMALLINT,
  VKZ1514 SMALLINT,
  VKZ1515 SMALLINT,
  VKZ1517 SMALLINT,
  VKZ1518 SMALLINT,
  VKZ1520 SMALLINT,
  VKZ1521 SMALLINT,
  VKZ1522 SMALLINT,
  VKZ1523 SMALLINT,
  VKZ1524 SMALLINT,
  VKZ1527 SMALLINT,
  VKZ1528 SMALLINT,
  VKZ1529 SMALLINT,
  VKZ1533 SMALLINT,
  VKZ1534 SMALLINT,
  VKZ685 SMALLINT,
  VKZ15Notification SMALLINT,
  Comments TEXT,
  HandDeliveredTo TEXT
);

CREATE TABLE INSPECTIONPICTURES (
  TagID INTEGER NOT NULL,
  DateInspected TEXT,
  Picture @CORVANE_SQL_BYTES@
);

CREATE TABLE DeviceNames (
  Name TEXT NOT NULL
);

CREATE TABLE DeviceManufacturers (
  Name TEXT NOT NULL
);

CREATE TABLE DeviceOwners (
  Name TEXT NOT NULL
);

-- UPLOADLOG: the key of every queue line already uploaded, written in the same
-- transaction as the line's rows, so that a line is never inserted twice.
CREATE TABLE UPLOADLOG (
  LineKey VARCHAR(64) NOT NULL PRIMARY KEY,
  Uploaded TEXT
);
