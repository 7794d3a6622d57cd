-- The running release, which needs no conversion.
INSERT INTO Ver (BBH, BBRQ, GXNR) VALUES ('@KOVA_VERSION@', '@KOVA_RELEASE_DATE@ 00:00:00', '');
