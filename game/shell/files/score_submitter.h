// Sending a final score to the online score server: one TCP connection carrying one scrambled
// record, nothing read back. After the record the client closes its sending side and waits, within
// the submission's time-out, for the server to close its own: only then is the score taken for
// sent (a reset, or no answer in time, is not). The end screens start it on a worker thread so that no frame
// waits on the network.
#pragma once

#include "platform/winsock.h"

#include <chrono>

constexpr int SCORE_SETTING_SIZE = 1024;

// Deployment settings of the score service, read from [Score] in data/scoreserver.ini.
extern char g_ScoreServerHost[SCORE_SETTING_SIZE];
extern char g_ScoreServerAddress[SCORE_SETTING_SIZE];
extern char g_ScoreAccount[SCORE_SETTING_SIZE];
extern char g_ScorePassword[SCORE_SETTING_SIZE];
extern char g_ScoreGameId[SCORE_SETTING_SIZE];
// The score server's port: always SCORE_SERVER_PORT in the game; tests point it at a listener
// of their own on the loopback.
constexpr int SCORE_SERVER_PORT = 4242;
extern int g_ScoreServerPort;
// How long one submission may wait on the network in all (milliseconds): its name lookups,
// connects and the wait for the server's close share it, so a worker always ends this long after
// its start.
extern int g_ScoreConnectTimeoutMs;

// Reads the deployment settings (Host, Address, Password, Key); missing ones are empty. The
// account "okkcum", the game id "vyln_ruvex" and the port are the game's own, not settings.
void LoadScoreSettings(const char* path = "data/scoreserver.ini");

// A host name or dotted address into an IPv4 address with the score port. False for a null or
// empty name, a name that does not resolve, and the addresses 0.0.0.0 and 255.255.255.255.
bool ResolveScoreServer(const char* name, winsock::sockaddr_in* address);
bool ResolveAddressWithPort(int port, const char* name, winsock::sockaddr_in* address);
// Resolves and connects with TCP_NODELAY in blocking mode, as the connection of the separate
// steps below (closing the one held before); false on failure.
bool ConnectToScoreServer(const char* name);
// Sends until all are sent or a send fails; the count sent.
int SendAll(winsock::SOCKET s, const char* bytes, int length);

// True when a host and a key of 7 printable characters are set. Otherwise nothing can be sent,
// and the first time this is asked after the settings were read, one stderr line says so.
bool CheckScoreSubmissionConfigured();
// Builds the record of g_Score and g_PlayerName and sends it, blocking, within
// g_ScoreConnectTimeoutMs. True when the server closed the connection after the whole record.
// Nothing is sent when submission is not configured (CheckScoreSubmissionConfigured).
bool ScoreSubmitter();
// The same on a worker thread; returns at once. False when nothing was started.
bool StartScoreSubmission();
// What became of the submission StartScoreSubmission was last asked for: none started, its
// worker still at work, taken by the server, or failed (its worker said why on stderr). Safe to
// ask every frame while the worker runs.
enum ScoreSendState { SCORE_SEND_NONE, SCORE_SEND_PENDING, SCORE_SEND_SENT, SCORE_SEND_FAILED };
ScoreSendState LatestScoreSubmissionState();
// Waits for the worker threads to end: each ends within the time-out of its start.
void FinishScoreSubmissions();
// How many records the server took from the worker threads since the start (tests read it).
int CompletedScoreSubmissions();

// What the server did once the whole record was handed to the connection s: closed its side
// (it took the record), reset the connection (the bytes may never have been read) or neither by
// the deadline. Closes the sending side first, so the server reads the record's end.
enum class ScoreServerAnswer { CLOSED, RESET, SILENT };
ScoreServerAnswer AwaitScoreServerClose(winsock::SOCKET s, std::chrono::steady_clock::time_point deadline);

// The separate steps the game does not call: they share one connection.
bool StartNetwork();
void StopNetwork();
bool ConnectScoreServer();
bool SendToScoreServer(const char* bytes, int length);
void CloseScoreConnection();
