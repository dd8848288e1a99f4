// RenderLock: a name scripts can make and delete. It holds nothing and does
// nothing; the renderer's own render_lock and render_unlock do the locking.
#pragma once

class RenderLock {};
