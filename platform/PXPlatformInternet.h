#pragma once

// HTTP requests and a cookie store for the internet service: sessions, connections to a server,
// requests on a connection, reading their answers, and cookies by URL. Every call blocks its
// thread until it is done. Only http and https are spoken (redirects too), and certificates
// are always verified.

#include <cstdint>

struct sPXInternetHandle;
using tPXInternet = sPXInternetHandle*;

// Time limits of a connection, in milliseconds.
constexpr int kPXInternetTimeoutConnect = 2;
constexpr int kPXInternetTimeoutSend = 5;
constexpr int kPXInternetTimeoutReceive = 6;

// Request flags.
constexpr std::uint32_t kPXInternetFlagNoCacheWrite = 0x04000000;
constexpr std::uint32_t kPXInternetFlagSecure = 0x00800000;

// A session that names the agent in its requests; null when the library cannot start.
tPXInternet PXInternetOpenSession(const char* agent);
// Closes a session, connection or request handle; false for none.
bool PXInternetClose(tPXInternet handle);
// Fetches the URL with GET; a handle to read the answer from, or null when nothing came back.
tPXInternet PXInternetOpenURL(tPXInternet session, const char* url);
// A connection to the server and port; nothing is sent before a request.
tPXInternet PXInternetConnect(tPXInternet session, const char* server, std::uint16_t port);
bool PXInternetSetTimeout(tPXInternet connection, int option, std::uint32_t milliseconds);
// A request of the verb for the path; the version is "HTTP/1.0" or "HTTP/1.1".
tPXInternet PXInternetOpenRequest(tPXInternet connection, const char* verb, const char* path,
                                  const char* version, std::uint32_t flags);
// Sends the request with its extra header lines (CR LF separated) and body and receives the
// answer; true when an answer came, whatever its status.
bool PXInternetSendRequest(tPXInternet request, const char* headers, std::uint32_t headersLength,
                           const void* body, std::uint32_t bodyLength);
// The bytes that can be read now; 0 at the end of the answer.
bool PXInternetQueryDataAvailable(tPXInternet handle, std::uint32_t& available);
bool PXInternetReadFile(tPXInternet handle, void* buffer, std::uint32_t size, std::uint32_t& read);

// The cookies for the URL as "name=value; name=value". Without a buffer, size receives the
// text's length; with one, the text is copied when it fits into size bytes and size becomes
// its length. False when the URL has no cookies or the buffer is too small.
bool PXInternetGetCookie(const char* url, char* buffer, std::uint32_t& size);
// Stores "name=value" (optionally "; path=...") for the URL's host; an empty value removes the
// cookie. Requests send the cookies of their URL and keep the ones their answers set.
bool PXInternetSetCookie(const char* url, const char* data);
