-- The demo lists (UTF-8): `corvane-db create --demo` loads them after the schema, and the
-- demo device writes the same names into its list files. The demo tag carries
-- TILT-A-WHIRL, SELLNER and MIDWAY, so each of them stands here.
INSERT INTO DeviceNames (Name) VALUES ('BIG WHEEL');
INSERT INTO DeviceNames (Name) VALUES ('CAROUSEL');
INSERT INTO DeviceNames (Name) VALUES ('GIANT SLIDE');
INSERT INTO DeviceNames (Name) VALUES ('KIDDIE TRAIN');
INSERT INTO DeviceNames (Name) VALUES ('O''LEARY COASTER');
INSERT INTO DeviceNames (Name) VALUES ('SCRAMBLER');
INSERT INTO DeviceNames (Name) VALUES ('TILT-A-WHIRL');
INSERT INTO DeviceManufacturers (Name) VALUES ('BRÄUNING FAHRGESCHÄFTE');
INSERT INTO DeviceManufacturers (Name) VALUES ('CHANCE');
INSERT INTO DeviceManufacturers (Name) VALUES ('ELI BRIDGE');
INSERT INTO DeviceManufacturers (Name) VALUES ('SELLNER');
INSERT INTO DeviceManufacturers (Name) VALUES ('ZAMPERLA');
INSERT INTO DeviceOwners (Name) VALUES ('COUNTY FAIR');
INSERT INTO DeviceOwners (Name) VALUES ('FUN FAIR INC');
INSERT INTO DeviceOwners (Name) VALUES ('MIDWAY');
INSERT INTO DeviceOwners (Name) VALUES ('MÜLLER & SÖHNE SCHAUSTELLER');
INSERT INTO DeviceOwners (Name) VALUES ('STARLIGHT SHOWS');
