/* The C API scenario of the client's end-to-end tests (written in C). */
#ifndef VOK_CLIENT_E2E_CAPI_SCENARIO_H
#define VOK_CLIENT_E2E_CAPI_SCENARIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the scenario in mode; 0 when every step gave what it should (else a bit per failed
 * step). report receives a line describing it. */
int capi_scenario(int32_t mode, const char* job_path, const char* job_name, const char* out_dir,
                  char* report, int capacity);

#ifdef __cplusplus
}
#endif

#endif
