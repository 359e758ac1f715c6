/* A client written in C on vokmi.h: the scenario the C API test runs against a real server. */
#include "tests/e2e/client/capi_scenario.h"

#include <stdio.h>
#include <string.h>

#include "client/vokmi.h"

/* Takes a client through its whole life with the C functions and folds the outcome into a bit
   mask. The callbacks store what they receive in a Seen record, passed to them as the user
   pointer, and pump_until runs messages until one of its fields has the wanted value. A failed
   check sets its bit and the run goes on, so a result of 130 means that bits 2 and 128 failed;
   only a NULL client ends it early. */
typedef struct Seen {
  int32_t job_id;
  int32_t job_code;
  int32_t jobs;
  int32_t command_id;
  int32_t command_code;
  char extra[VOKMI_TEXT_CAPACITY];
  int32_t inputs;
} Seen;

static void on_job(void* user, int32_t id, int32_t code) {
  Seen* s = (Seen*)user;
  s->job_id = id;
  s->job_code = code;
  s->jobs++;
}

static void on_command(void* user, int32_t id, int32_t code, const char* extra) {
  Seen* s = (Seen*)user;
  s->command_id = id;
  s->command_code = code;
  /* Copied, since the record is read after the callback has returned; a longer text is cut to fit
     and still terminated. */
  snprintf(s->extra, sizeof s->extra, "%s", extra);
}

static void on_input(void* user, int32_t source, const char* data) {
  (void)source;
  (void)data;
  ((Seen*)user)->inputs++;
}

/* Pumps until done() or about timeout_ms. */
static void pump_until(const int32_t* value, int32_t wanted, int timeout_ms) {
  /* Time is counted in pump steps, not read from a clock: 30000 ms is at most 600 rounds. */
  for (int waited = 0; *value != wanted && waited < timeout_ms; waited += 50) vokmi_pump(50);
}

int capi_scenario(int32_t mode, const char* job_path, const char* job_name, const char* out_dir,
                  char* report, int capacity) {
  Seen seen;
  memset(&seen, 0, sizeof seen);
  vokmi_callbacks callbacks = {on_job, NULL, on_input, on_command};
  vokmi* c = vokmi_create();
  if (c == NULL) return 1;
  vokmi_set_callbacks(c, &callbacks, &seen);
  int failures = 0;
  char extra[VOKMI_TEXT_CAPACITY] = "";
  char folder[VOKMI_TEXT_CAPACITY] = "";

  /* A refused mode must leave the client uninitialized, or the valid call after it would fail. */
  if (vokmi_initialize(c, 0) != VOKMI_ERR_COMMAND) failures |= 1;
  if (vokmi_initialize(c, mode) != VOKMI_SUCCESS) failures |= 2;
  if (vokmi_activation_mode(c) != mode) failures |= 4;
  if (vokmi_folder_input(c, folder, sizeof folder) <= 0) failures |= 8;
  if (vokmi_send_command(c, "<GETFISSTATUS/>", extra, sizeof extra) !=
      VOKMI_ERR_PERIPHERALS_NOT_LOCKED)
    failures |= 16;
  if (vokmi_lock_periphericals(c) != VOKMI_SUCCESS) failures |= 32;
  if (vokmi_send_command(c, "<GETFISSTATUS></GETFISSTATUS>", extra, sizeof extra) != 0 ||
      strncmp(extra, "41", 2) != 0)
    failures |= 64;
  vokmi_set_send_type(c, VOKMI_SEND_ASYNC);
  const int32_t cmd = vokmi_send_command(c, "<GETFISSTATUS></GETFISSTATUS>", extra, sizeof extra);
  /* If cmd is 0, it equals the zeroed field and the wait ends at once; the cmd <= 0 test below
     still reports it. */
  pump_until(&seen.command_id, cmd, 30000);
  if (cmd <= 0 || seen.command_id != cmd || seen.command_code != 0) failures |= 128;
  vokmi_set_send_type(c, VOKMI_SEND_SYNC);
  if (vokmi_unlock_periphericals(c) != VOKMI_SUCCESS) failures |= 256;

  if (vokmi_send_file_to_in_folder(c, job_path) != 0) failures |= 512;
  const int32_t job = vokmi_execute(c, job_name);
  /* Waits for the first job notice of any id; the id is compared afterwards. */
  pump_until(&seen.jobs, 1, 60000);
  if (job <= 0 || seen.job_id != job || seen.job_code != 0) failures |= 1024;
  if (vokmi_get_file_from_out_folder(c, job_name, out_dir) != 0) failures |= 2048;

  vokmi_release_info server, client;
  vokmi_get_release_info(c, VOKMI_SERVER_RELEASE, &server);
  vokmi_get_release_info(c, VOKMI_CLIENT_RELEASE, &client);
  if (client.rel_major != 1 || client.rel_minor != 81 ||
      vokmi_compare_release(&client, &client) != VOKMI_EQUAL)
    failures |= 4096;
  char text[VOKMI_TEXT_CAPACITY];
  if (vokmi_get_error_description(-5019, text, sizeof text) <= 0 ||
      strcmp(text, "Timeout error. Comando non eseguito") != 0)
    failures |= 8192;
  if (vokmi_release(c, 1) != 0) failures |= 16384;
  /* seen lives in this stack frame, so the client that holds its address has to go before the
     function returns. */
  vokmi_destroy(c);
  snprintf(report, (size_t)capacity, "failures %d job %d code %d command %d extra %s", failures,
           job, seen.job_code, cmd, seen.extra);
  return failures;
}
