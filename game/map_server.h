// Corvelle::MapServer: the game's client of its map service, a web service
// over plain HTTP, and the local cache of maps the player keeps (one
// variable file per map, "res://local/map_<id>"; map_cache.cpp).
//
// Every request but user creation is non-blocking, over one HTTPClient:
//
//   request_map / request_get / request_listing / request_upload_map
//     clear, credentials, connect, send          -> STATUS_IN_PROGRESS
//   poll, once per frame:
//     reply header of a 200                      -> the body is read as it
//                                                   arrives, then STATUS_READY
//     a 401                                      -> ERR_UNAUTHORIZED at every
//                                                   poll, still IN_PROGRESS
//     any other failure                          -> STATUS_ERROR
//   the getters read the body once STATUS_READY.
//
// A new request (or clear) abandons the current one: its connection is
// closed first. create_user blocks, on a client of its own.
//
// The reply is the server's word, not ours: a reply whose length is above
// the setting "map_server/max_map_size" (bytes; 64 MiB when it is not set or
// not above 0) fails the request before anything is read, whether it
// answers a map, a listing, an upload or any other GET; create_user's
// answer, a short text, is held to 64 KiB the same way. So is a reply
// whose body is only a part of the resource it names (no request asks for
// a part): it fails rather than pass the part for the whole. The body buffer
// then grows with the bytes as they arrive, never past the reply's length,
// so a length alone costs nothing; no read asks for more than is still
// missing, so bytes past the length never land. Values that go into a URL's query
// (a listing's filter, a user name) are percent-encoded, so they cannot add
// parameters or lines of their own. The credentials go out only as the
// HTTP client's Basic authorization to the connected host; no report or
// print carries them.
#pragma once

#include "os/http_client.h"
#include "types/dvector.h"
#include "types/gone_notice.h"
#include "types/iapi/iref.h"
#include "types/image/image.h"
#include "types/string/rstring.h"
#include "types/table.h"
#include "types/variant.h"

namespace Corvelle {

class Map;

class MapServer {
public:
	enum Status {
		STATUS_NONE = 0, // no request, or it was cleared or failed to start
		STATUS_IN_PROGRESS = 1, // sent; the reply is not complete
		STATUS_READY = 2, // the whole reply body is in the response
		STATUS_ERROR = 3,
	};

	enum RequestType {
		REQUEST_NONE = 0,
		REQUEST_GET = 1, // request_get and request_listing
		REQUEST_UPLOAD_MAP = 2,
		REQUEST_DOWNLOAD_MAP = 3,
	};

	// Listing columns and playlists: passed to the service as numbers.
	enum Column {
		COLUMN_NONE = 0,
		COLUMN_NAME = 1,
		COLUMN_RATING = 2,
		COLUMN_AUTHOR = 3,
		COLUMN_DOWNLOADS = 4,
	};

	enum Playlist {
		PLAYLIST_ALL = 0,
		PLAYLIST_OWN = 1,
		PLAYLIST_NEW = 2,
		PLAYLIST_STARRED = 3,
	};

private:
	String host;
	int port;
	String username; // sent with every non-blocking request
	String password;
	HTTPClient request_client;
	String response_text; // the body as text, built on first demand
	DVector<Uint8> response; // the body so far; its size lies between `received` and the reply's length
	int received = 0; // bytes of the body in `response` so far, 0..response.size()
	int request_type = REQUEST_NONE;
	int status = STATUS_NONE;
	// An upload writes its map first, which runs the map's scripts; one of
	// them may delete this client. The upload watches it, and touches
	// nothing of it again once it went.
	GoneWatchList gone_watches;

	// The text of a setting, or p_absent when it is not set.
	static String get_setting_text(const char *p_name, const String &p_absent);
	// The service's folder on its server, read at each request; a missing
	// setting puts the service at the server root.
	static String get_base_path();
	// The first steps of every non-blocking request: clear, credentials,
	// connect. FAILED (reported) when the connection cannot be opened.
	Error open_request();
	// The last step of a request that was sent.
	void begin_response(int p_request_type);
	Error request_path(const String &p_path, int p_request_type);
	// Ends the current request in STATUS_ERROR with its connection closed.
	Error fail_request();
	// The largest reply body a request takes, from the setting.
	static int get_max_map_size();

public:
	Error request_map(int p_id);
	// p_path is the script's own, below the service's base path, as written.
	Error request_get(String p_path);
	Error request_listing(int p_playlist, int p_sort, int p_filter_col, String p_filter, bool p_desc, int p_page_size, int p_page);
	// Posts p_extra's fields with the map's bytes as the file field "data"
	// (in place of any "data" of the script's). A null map is refused
	// before anything is sent. The map is written before the request
	// begins: a request its scripts start meanwhile is abandoned by this
	// one, and a client they delete sends nothing (FAILED, reported).
	Error request_upload_map(Table<String, Variant> p_extra, IRef<Map> p_map);

	Error poll();
	int get_status() const { return status; }
	float get_progress() const;
	int get_request_size() const;
	String get_request_response();
	DVector<Uint8> get_request_response_vector() const;
	// Reads the reply into the map, over what it holds: the map is not
	// cleared first.
	Error load_map_response(IRef<Map> p_map);
	int get_last_upload_id();
	void clear();

	// Blocking, on a connection of its own. The service's answer, or
	// "ERR_UNAUTHORIZED", "ERROR" (a value that cannot be encoded) or ""
	// (any other failure, an answer longer than 64 KiB among them).
	String create_user(String p_user, String p_pass, String p_email, int p_avatar);

	// The local cache. A cache file holds every entry of the table, "map"
	// as the map's bytes; it is named after the table's "id", and a map
	// object stores its own id. The folder "local" must exist.
	Error store_local_map(Table<String, Variant> p_table);
	// The table with the current reply's body as "map".
	Error store_local_map_response(Table<String, Variant> p_table);
	// Clears the map, then reads the cached bytes into it.
	Error load_local_map(int p_id, IRef<Map> p_map);
	// The PNG under "image", decoded; an empty image when there is none.
	Image get_local_screenshot(int p_id);
	// A script chunk returning one table per cached map, of the fields it
	// has of id, name, designer, rating, downloads, description and
	// my_rating, each as a long string that its value cannot close. The
	// arguments are not used.
	String get_local_listing(int p_from = 0, int p_count = 0, String p_filter = String(), bool p_desc = false);

	GoneWatchList &get_gone_watches() { return gone_watches; }

	MapServer(String p_host, int p_port, String p_username, String p_password);
	~MapServer();
};

} // namespace Corvelle
