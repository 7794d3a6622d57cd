-- The empty database BZ/temp.bls that exports copy as their target: no tables at all. A table
-- made and dropped again writes the database header, since a file with no bytes is not packed.
CREATE TABLE Placeholder (ID INTEGER);
DROP TABLE Placeholder;
