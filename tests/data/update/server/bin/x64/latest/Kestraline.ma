not a version
