/* The engine library's interface, for both sides: the library that exports it and the programs
 * that load it by name and bind it. C-compatible, so that a program in another language can bind
 * the same names.
 *
 * A run, from the loading side:
 *
 *     char dir[ENGINE_DIR_ARG_SIZE];        // the directory, ENGINE_DIR_ARG_PADDING blanks, NUL
 *     setThreads(0);                        // optional export: before the set-up
 *     if (init(gen, mat, trmat, wire, time, grid, other, dir) == 1) energy = run();
 *     // meanwhile, on other threads: VAR, VAR1, VAR2, VAR3 read with relaxed atomic loads,
 *     // stop() to end the run early
 *
 * The seven parameter groups are arrays of doubles in the order of the model file's groups,
 * except that time comes before grid. */
#ifndef KELVARO_ENGINE_INTERFACE_H
#define KELVARO_ENGINE_INTERFACE_H

#include <stdint.h>

/* Size of the directory argument, its NUL included. The caller writes the output directory
 * (ending in '/') followed by ENGINE_DIR_ARG_PADDING blanks, which the engine squeezes out; so
 * the directory itself holds at most 260 - 1 - 21 = 238 characters. */
#define ENGINE_DIR_ARG_SIZE 260
#define ENGINE_DIR_ARG_PADDING 21

#ifdef __cplusplus
extern "C" {
#endif

/* The set-up: 1 ready to run, 0 refused (nothing is open then and the run must not start). The
 * stop flag is cleared by it. */
typedef int32_t TEngineInitFunc(const double* gen, const double* mat, const double* trmat,
                                const double* wire, const double* time, const double* grid,
                                const double* other, const char* outdir);
/* The run to its final time or a stop request; returns the energy delivered to the load, J. */
typedef double TEngineRunFunc(void);
/* Asks a running engine to stop after its current step; from any thread. */
typedef void TEngineStopFunc(void);
/* Optional: why the last run broke off before its final time (0 it did not, 1 a result file
 * failed, 2 the solution stopped being finite), with its text cut to `capacity`. */
typedef int32_t TEngineRunFaultFunc(char* text, int32_t capacity);
/* Optional: threads of the following runs (0 automatic, 1 serial, N at most N). */
typedef void TEngineSetThreadsFunc(int32_t threads);
/* Optional: CPU time of the engine's ended worker threads, 100-ns units, since it was loaded. */
typedef int64_t TEngineWorkerCpuFunc(void);

#if defined(__GNUC__)
#define ENGINE_API __attribute__((visibility("default")))
#else
#define ENGINE_API
#endif

ENGINE_API TEngineInitFunc BURST_mp_INITFUNC;
ENGINE_API TEngineRunFunc BURST_mp_BURSTCOUNT;
ENGINE_API TEngineStopFunc BURST_mp_STOPCOUNT;
ENGINE_API TEngineRunFaultFunc BURST_mp_RUNFAULT;
ENGINE_API TEngineSetThreadsFunc BURST_mp_SETTHREADS;
ENGINE_API TEngineWorkerCpuFunc BURST_mp_WORKERCPU;

/* The progress variables, written by the engine during a run with relaxed atomic stores. */
ENGINE_API extern int32_t VAR;  /* time of the previous step, whole microseconds */
ENGINE_API extern float VAR1;   /* energy delivered to the load, J */
ENGINE_API extern int32_t VAR2; /* active node count */
ENGINE_API extern int32_t VAR3; /* hundreds of steps (of 101 steps each) */

#ifdef __cplusplus
}
#endif

/* The names a loader looks up. */
#define ENGINE_NAME_OF(symbol) #symbol
#define ENGINE_INIT_NAME ENGINE_NAME_OF(BURST_mp_INITFUNC)
#define ENGINE_RUN_NAME ENGINE_NAME_OF(BURST_mp_BURSTCOUNT)
#define ENGINE_STOP_NAME ENGINE_NAME_OF(BURST_mp_STOPCOUNT)
#define ENGINE_RUNFAULT_NAME ENGINE_NAME_OF(BURST_mp_RUNFAULT)
#define ENGINE_SETTHREADS_NAME ENGINE_NAME_OF(BURST_mp_SETTHREADS)
#define ENGINE_WORKERCPU_NAME ENGINE_NAME_OF(BURST_mp_WORKERCPU)
#define ENGINE_TIME_VAR_NAME ENGINE_NAME_OF(VAR)
#define ENGINE_ENERGY_VAR_NAME ENGINE_NAME_OF(VAR1)
#define ENGINE_NODES_VAR_NAME ENGINE_NAME_OF(VAR2)
#define ENGINE_HUNDREDS_VAR_NAME ENGINE_NAME_OF(VAR3)

#endif
