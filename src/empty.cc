// Keeps a folder library non-empty while its folder has no sources yet.
