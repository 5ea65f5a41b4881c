"""Our WinHelp 4.0 compiler: help source in, uncompressed .HLP file out."""
