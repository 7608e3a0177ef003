// First on the portable build's include path: a header only Linux has, which
// a build for any POSIX system may not include.
#error "<sys/sysmacros.h> is Linux's alone: the portable build may not include it"
