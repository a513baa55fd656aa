// The SQL scripts of db/, built into corvane-db so that it runs from anywhere.
#pragma once

namespace corvane::db {

extern const char kSchemaSqliteSql[];      // db/schema.sql for SQLite
extern const char kSchemaPostgresqlSql[];  // db/schema.sql for PostgreSQL
extern const char kUpgrade2Sql[];          // db/upgrade-2.sql

}  // namespace corvane::db
