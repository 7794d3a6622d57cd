/* Functions of ours that the script engine calls; named in the duk_config.h and duktape.c
 * that the build generates. */
#ifndef KOVA_DUK_HOOKS_H
#define KOVA_DUK_HOOKS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Asked by the engine every few thousand instructions with the heap's user data:
 * nonzero stops the running script with a RangeError. */
int kova_script_time_is_up(void *heap_udata);

/* Converts a decimal number literal the compiler has read (digits, ".", an exponent),
 * correctly rounded; zero when it declines, and the engine converts it itself. */
int kova_parse_decimal(const char *literal, double *value);

#ifdef __cplusplus
}
#endif

#endif
