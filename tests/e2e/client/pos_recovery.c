/* vokmi_e2e_recover: a point-of-sale application on the C API that crashes after it started a
 * receipt, and the same application started again, which learns how the receipt ended.
 *
 *   vokmi_e2e_recover start MODE JOBFILE IDFILE
 *     sends JOBFILE, executes it, keeps the job id in IDFILE and dies at once (SIGKILL): it never
 *     sees the job's end.
 *   vokmi_e2e_recover recover MODE IDFILE JOBNAME OUTDIR
 *     reads the job id back, asks the server for the job's outcome (waiting while the job is
 *     still queued or running), prints "outcome ID STATE CODE" and, when the job ended, fetches
 *     its result file into OUTDIR.
 *
 * MODE is 1 (network) or 2 (local). Exit status of recover: 0 when the job ended and its result
 * file was fetched, 3 when it was interrupted, 4 when the server does not know it, 1 on any
 * other failure. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "client/vokmi.h"

enum { kWaitStepMs = 100, kWaitSteps = 600 /* a minute at most */ };

static const char* base_name(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash != NULL ? slash + 1 : path;
}

/* The id is kept where the application finds it after a crash: written whole, then renamed. */
static int save_job_id(const char* id_file, int32_t job_id) {
  char temp[4096];
  snprintf(temp, sizeof temp, "%s.tmp", id_file);
  FILE* f = fopen(temp, "w");
  if (f == NULL) return -1;
  const int ok = fprintf(f, "%d\n", (int)job_id) > 0 && fflush(f) == 0 && fsync(fileno(f)) == 0;
  if (fclose(f) != 0 || !ok) return -1;
  return rename(temp, id_file);
}

static int32_t load_job_id(const char* id_file) {
  FILE* f = fopen(id_file, "r");
  if (f == NULL) return 0;
  int id = 0;
  if (fscanf(f, "%d", &id) != 1) id = 0;
  fclose(f);
  return (int32_t)id;
}

static int start(vokmi* c, const char* job_file, const char* id_file) {
  if (vokmi_send_file_to_in_folder(c, job_file) != VOKMI_SUCCESS) return 1;
  const int32_t job_id = vokmi_execute(c, base_name(job_file));
  if (job_id <= 0 || save_job_id(id_file, job_id) != 0) return 1;
  raise(SIGKILL); /* the crash: no Release, no end notice */
  return 1;
}

/* The recovery after a crash, as the README shows it. */
static int recover(vokmi* c, int32_t job_id, const char* job_name, const char* out_dir) {
  int32_t state = VOKMI_JOB_UNKNOWN;
  int32_t code = 0;
  for (int step = 0; step < kWaitSteps; ++step) {
    if (vokmi_get_job_outcome(c, job_id, &state, &code) != VOKMI_SUCCESS) return 1;
    if (state != VOKMI_JOB_QUEUED && state != VOKMI_JOB_WAITING_CLIENT &&
        state != VOKMI_JOB_RUNNING)
      break;
    vokmi_pump(kWaitStepMs); /* still on its way: its NotifyJob may come as well */
  }
  printf("outcome %d %d %d\n", (int)job_id, (int)state, (int)code);
  switch (state) {
    case VOKMI_JOB_ENDED: /* code 0: the receipt is printed; never print it again */
      return vokmi_get_file_from_out_folder(c, job_name, out_dir) == VOKMI_SUCCESS ? 0 : 1;
    case VOKMI_JOB_INTERRUPTED: /* the server stopped during it: look at the register first */
      return 3;
    case VOKMI_JOB_UNKNOWN: /* no record: never received, or ended more than OutcomeDays ago */
      return 4;
    default: /* still not ended after the wait */
      return 1;
  }
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr,
            "usage: vokmi_e2e_recover start MODE JOBFILE IDFILE | recover MODE IDFILE JOBNAME "
            "OUTDIR\n");
    return 2;
  }
  const int recovering = strcmp(argv[1], "recover") == 0;
  if (recovering && argc < 6) return 2;
  vokmi* c = vokmi_create();
  if (c == NULL) return 1;
  const int32_t rc = vokmi_initialize(c, (int32_t)atoi(argv[2]));
  if (rc != VOKMI_SUCCESS) {
    fprintf(stderr, "initialize %d\n", (int)rc);
    vokmi_destroy(c);
    return 1;
  }
  int status = 0;
  if (recovering) {
    const int32_t job_id = load_job_id(argv[3]);
    status = job_id > 0 ? recover(c, job_id, argv[4], argv[5]) : 1;
  } else {
    status = start(c, argv[3], argv[4]);
  }
  vokmi_release(c, 1);
  vokmi_destroy(c);
  return status;
}
