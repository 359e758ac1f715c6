/* vokcmd: the command file and the output file of a job.
 *
 * A command file holds one command line per line ("NAME;field2;field3..."), comment lines
 * beginning with the comment character and empty lines; lines end with CR LF, the last one may
 * end without. The output file holds a header, information lines and result lines, CR LF each.
 * Both are single-byte Windows-1252 text; nothing is converted.
 *
 * Lengths passed by address: on entry the capacity of the destination in characters, NUL not
 * counted (the destination holds one byte more); on return the length of the delivered text,
 * or 0xFFFF when it did not fit.
 *
 * The writers put out each header, result line and information line whole or not at all: a
 * write that fails (a full disk) leaves no part of it in the file, and answers 4.
 *
 * Threads: every function may be called from any thread. Reading (GetCmdFileCfg, ReadCmdLine)
 * is serialised over all command files of the process, and so are WriteCmdLine and
 * WriteCmdHeader; the information writers take no lock, their callers serialise them per file.
 */
#ifndef VOK_LIB_CMDFILE_VOKCMD_H
#define VOK_LIB_CMDFILE_VOKCMD_H

#include <stdint.h>

#include "lib/codes/command_entry.h"

#if defined(VOKCMD_BUILDING)
#define VOKCMD_API __attribute__((visibility("default")))
#else
#define VOKCMD_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Reading state of one open command file; the caller owns it and zeroes it before use. */
typedef struct CmdFileCfg {
  void* file;         /* handle from OpenCmdFile(CMDFILE_READ) */
  char commentChar;   /* first character of a comment line; ';' once configured */
  int32_t configured; /* 1 after GetCmdFileCfg */
  int32_t lineCount;  /* physical lines consumed since the last rewind, comments included */
} CmdFileCfg;

/* Open modes. */
#define CMDFILE_READ 100  /* read, the file must exist */
#define CMDFILE_WRITE 110 /* write, created or truncated */

/* Results. */
#define CMDFILE_OK 0
#define CMDFILE_LAST_LINE (-1)    /* ReadCmdLine: the file's last line delivered */
#define CMDFILE_READ_ERROR 3      /* the file cannot be read */
#define CMDFILE_WRITE_ERROR 4     /* the output was not written in full */
#define CMDFILE_TOO_LONG 5        /* longer than the capacity; or an unknown kind of line */
#define CMDFILE_NO_FIELD 7        /* the line has fewer fields */
#define CMDFILE_UNKNOWN_COMMAND 8 /* the command is not in the command list */
#define CMDFILE_BAD_SEPARATORS 9  /* wrong number of separators */

/* The length value meaning "did not fit". */
#define CMDFILE_NO_FIT 0xFFFF
/* Longest command line of the format, CR LF not counted. */
#define CMDFILE_LINE_MAX 498
/* Longest information line, CR LF not counted; longer ones are cut to it. */
#define CMDFILE_INFO_MAX 511

/* Kinds of result line of WriteCmdLine: 1 and 2 are written with the prefix "ECR", 3 "XML". */
#define CMDFILE_KIND_END 1
#define CMDFILE_KIND_FAILED 2
#define CMDFILE_KIND_TRANSLATION 3

/* Lends the command list (count records) for the life of the process or until ReleaseCmdFile;
 * 1, or 0 when the list is null or count is not positive (nothing stored). */
VOKCMD_API int32_t InitCmdFile(const CommandEntry* list, int32_t count);
/* Forgets the command list; 1. */
VOKCMD_API int32_t ReleaseCmdFile(void);

/* Opens path in mode; 1 and *handle set, or 0 (handle unchanged) for a null path, another mode
 * or a file that cannot be opened (a folder cannot). */
VOKCMD_API int32_t OpenCmdFile(void** handle, const char* path, int32_t mode);
/* Closes *handle and clears it; 1, or 0 when it is not an open handle. */
VOKCMD_API int32_t CloseCmdFile(void** handle);

/* Sets commentChar ';' and configured 1, scans the rest of the file, rewinds it, sets lineCount
 * to 0 and consumes the header comments and the first other line, whatever it holds; 0, or 3
 * when the file cannot be read. */
VOKCMD_API int32_t GetCmdFileCfg(CmdFileCfg* cfg);
/* Next command line, comments and empty lines skipped. 0: delivered, more may follow; -1: the
 * file ended with this line (empty when the file ended with CR LF or a comment); 3: read
 * failure; 5: the line is longer than *length, nothing delivered, *length = 0xFFFF, and the
 * whole line is consumed, so the next call reads the line after it. */
VOKCMD_API int32_t ReadCmdLine(CmdFileCfg* cfg, char* destination, uint16_t* length);

/* The command name: the text before the first ';' or the whole line; 0, or 5 when it is longer
 * than *length (*length = 0xFFFF, destination empty). */
VOKCMD_API int32_t GetCommand(const char* line, char* destination, uint16_t* length);
/* Field number (1 = the command name; 0 gives it too) split at separator; 0 and *length = the
 * field's full length (a longer field than the capacity delivers capacity - 1 characters), or
 * 7 when the line has fewer fields (*length = 0, destination empty). */
VOKCMD_API int32_t GetCmdField(const char* line, char separator, uint16_t field, char* destination,
                               uint16_t* length);
/* 0 when the command is in the command list and the line holds exactly its number of
 * separators; 8 when it is not in the list (or no list is lent); 9 when the count differs. */
VOKCMD_API int32_t CheckCmdLine(const char* line, char separator);

/* Writes the output file's header (five lines and an empty one); 0, or 4 when writing failed. */
VOKCMD_API int32_t WriteCmdHeader(void** handle, const char* sourceFile);
/* Writes "PFX[nnnn]: cc, text" (line number 0: "PFX      : cc, text") with CR LF in one write;
 * 0 when all of it was written, 4 when not, 5 for a kind other than 1, 2, 3 (nothing written). */
VOKCMD_API int32_t WriteCmdLine(void** handle, uint16_t lineNumber, uint16_t code, const char* text,
                                uint16_t kind);
/* Writes "ECR [name] : Result, number"; 0, or 4 when writing failed. */
VOKCMD_API int32_t WriteCmdNumberInfo(void** handle, const char* command, int32_t number);
/* Writes "ECR [name] : Result, text" (cut to 511 characters); 0, or 4 when writing failed. */
VOKCMD_API int32_t WriteCmdStringInfo(void** handle, const char* command, const char* text);

#ifdef __cplusplus
}
#endif

#endif /* VOK_LIB_CMDFILE_VOKCMD_H */
