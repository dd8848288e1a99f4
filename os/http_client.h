// HTTP/1.1 over one TCP_Client: a GET (optionally for a byte range) or a
// multipart/form-data POST of text and file fields, with optional Basic
// authorization, driven by poll() once per frame: it sends
// the request, reads and parses the reply header, and then hands out the
// body in pieces through get_data. One request per connection ("Connection:
// close"): a second one needs close() and connect() again.
//
//   STATUS_NONE -connect-> STATUS_CONNECTED -get-> STATUS_SENDING -all sent->
//   STATUS_WAITING_REPLY -header of a 200 or 206-> STATUS_DATA_READY
//   any failure -> STATUS_ERROR, left only by close() -> STATUS_NONE
// STATUS_DATA_READY lasts while the body is read, also after the peer has
// closed the connection (as HTTP/1.0 servers do after each reply); only a
// body cut short before its length turns it into STATUS_ERROR.
//
// The reply is untrusted: the header is read up to HEADER_SIZE_MAX bytes,
// lengths must be plain decimal numbers within int, and a body whose end is
// not given by "content-length" is refused, so a reply can neither grow
// memory without bound nor make the caller read forever. Request texts
// (url, host, a form's "action") are refused when they could smuggle extra
// lines into the request, and a form's "action" never moves the Host line to
// a host other than the connected one. Values of credential and cookie lines are never printed.
// There is no TLS: a client made for https refuses to connect.
#pragma once

#include "types/dvector.h"
#include "types/string/rstring.h"
#include "types/table.h"
#include "types/variant.h"

class TCP_Client;

class HTTPClient {
public:
	enum Status {
		STATUS_NONE = 0,
		STATUS_CONNECTED = 1,
		STATUS_SENDING = 2,
		STATUS_WAITING_REPLY = 3,
		STATUS_WAITING_DATA = 4, // never entered by this client
		STATUS_DATA_READY = 5,
		STATUS_ERROR = 6,
	};

	enum {
		HEADER_SIZE_MAX = 65536, // bytes of a reply header, blank line included
	};

private:
	// Where the current request stands and what its reply said; it all
	// starts afresh with each request.
	struct Connection {
		int status = STATUS_NONE;
		String header; // as received, one character per byte
		String version; // the three characters after "HTTP/"
		int http_status = 0;
		int total_size = 0; // bytes of the whole resource
		String content_type;
		int data_left = 0; // body bytes still to read
		int terminator_match = 0; // bytes of "\r\n\r\n" matched so far
	};

	TCP_Client *tcp = nullptr; // owned; null when no driver is installed
	Connection connection;
	String host; // of the last successful connect
	int port = 0;
	String username;
	String password;
	bool https = false;
	DVector<Uint8> request; // the request being sent
	int sent = 0; // bytes of `request` already sent

	// Makes `text` the request to send and the status STATUS_SENDING.
	Error start_request(const String &p_text);
	// Makes p_bytes the request to send, with a fresh reply state.
	void begin_sending(const DVector<Uint8> &p_bytes);
	// The Host line's host for a form's "action" address host part.
	String get_post_host(const String &p_action_host) const;
	void read_header();
	void parse_header();
	String get_authorization_line() const;

public:
	Error connect(String p_host, int p_port);
	Error get(String p_url, int p_from = -1, int p_to = -1, bool p_block = false);
	// Queues a multipart/form-data POST of the fields (a BYTE_ARRAY value is
	// sent as a file of that name, any other as its text) and returns 0, or
	// -1 when it is refused or the request cannot be built. A field named
	// "action" holding an absolute address also gives the request its path.
	// It neither waits nor checks the connection: poll() does the rest.
	int post(String p_url, const Table<String, Variant> &p_fields);
	// Call once per frame until STATUS_DATA_READY or STATUS_ERROR. Returns
	// the connection's error only when polling the connection itself failed
	// (FAILED without a TCP driver); a request that ends in STATUS_ERROR
	// (a refused reply, a failed send) is told by the status, and the call
	// returns OK. Once the reply is in it does nothing and returns OK.
	Error poll();

	int get_status() const { return connection.status; }
	int get_http_status() const { return connection.http_status; }
	// The size of the whole resource; -1 (reported) before the reply is in.
	int get_total_file_size() const;
	// Body bytes still to come; -1 (reported) before the reply is in.
	int data_left() const;
	// Reads at most p_size body bytes that have arrived, without waiting:
	// 0 when none has, -1 when there are no more (reported and
	// STATUS_ERROR when the body was cut short).
	int get_data(Uint8 *p_buffer, int p_size);
	// Sending counts for p_send_share of the whole, the body for
	// p_receive_share; 0 in the states outside a request.
	float get_progress(float p_send_share, float p_receive_share) const;

	void close();
	void set_username_password(String p_username, String p_password);

	HTTPClient(String p_username = String(), String p_password = String(), bool p_https = false);
	virtual ~HTTPClient();
};
