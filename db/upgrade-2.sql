-- Upgrade step to schema version 2, the same on SQLite and PostgreSQL: the one-row table
-- of the schema's version, and the upload log. corvane-db upgrade runs it once, in one
-- transaction, on a database of version 1 (the schema before SCHEMAVERSION existed).

CREATE TABLE SCHEMAVERSION (
  OneRow SMALLINT NOT NULL PRIMARY KEY CHECK (OneRow = 1),
  Version INTEGER NOT NULL
);
INSERT INTO SCHEMAVERSION (OneRow, Version) VALUES (1, 2);

-- UPLOADLOG: the key of every queue line already uploaded, written in the same
-- transaction as the line's rows, so that a line is never inserted twice.
CREATE TABLE UPLOADLOG (
  LineKey VARCHAR(64) NOT NULL PRIMARY KEY,
  Uploaded TEXT
);
