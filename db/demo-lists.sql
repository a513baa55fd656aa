-- Demo entries of the three lists (UTF-8). Loaded by create-demo-db.sh after the schema.
INSERT INTO DeviceNames (Name) VALUES ('Bumper Cars');
INSERT INTO DeviceNames (Name) VALUES ('Carousel');
INSERT INTO DeviceNames (Name) VALUES ('Ferris Wheel');
INSERT INTO DeviceNames (Name) VALUES ('Giant Slide');
INSERT INTO DeviceNames (Name) VALUES ('Kiddie Train');
INSERT INTO DeviceNames (Name) VALUES ('Swing Ride');
INSERT INTO DeviceNames (Name) VALUES ('Tilt Cups');
INSERT INTO DeviceManufacturers (Name) VALUES ('Alder Rides');
INSERT INTO DeviceManufacturers (Name) VALUES ('Bräuning Fahrgeschäfte');
INSERT INTO DeviceManufacturers (Name) VALUES ('Castell Amusements');
INSERT INTO DeviceManufacturers (Name) VALUES ('Dunmore Engineering');
INSERT INTO DeviceManufacturers (Name) VALUES ('Estrada Atracciones');
INSERT INTO DeviceOwners (Name) VALUES ('Blue Sky Shows');
INSERT INTO DeviceOwners (Name) VALUES ('Coastal Fair Association');
INSERT INTO DeviceOwners (Name) VALUES ('Müller & Söhne Schausteller');
INSERT INTO DeviceOwners (Name) VALUES ('North County Fair');
INSERT INTO DeviceOwners (Name) VALUES ('Starlight Midways');
