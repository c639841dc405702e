/* A library of the right name that exports none of the functions. */
int fakeZipBare;
