#pragma once
// The callable interface of the solver library LINGD11.so: six functions with
// C linkage, bound by name. Entries are handed over one address at a time;
// the library reads and writes the values through them while a script runs.
// Every function but LScreateEnvLng returns 0 on success. Our library serves
// an environment on one thread at a time: a call on an environment while
// another call on it is running returns 1 and changes nothing; separate
// environments may be used on separate threads at once.

extern "C" {

typedef void *pLSenvLINGO; // an environment; nullptr means none

pLSenvLINGO LScreateEnvLng(void);
// `logFile`: NUL-terminated path in the system code page (GB18030).
int LSopenLogFileLng(pLSenvLINGO env, const char *logFile);
// Keeps `value` for the coming script; `pointerCount` is the library's own
// counter, passed on unchanged by the caller from one call to the next.
int LSsetPointerLng(pLSenvLINGO env, double *value, int *pointerCount);
// `script`: NUL-terminated command lines (LF), in the system code page.
int LSexecuteScriptLng(pLSenvLINGO env, const char *script);
int LScloseLogFileLng(pLSenvLINGO env);
int LSdeleteEnvLng(pLSenvLINGO env);
}
