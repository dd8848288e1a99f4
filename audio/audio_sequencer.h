// AudioSequencer: a name the script interface registers. Scripts can neither
// make one nor get one; it holds nothing and does nothing.
#pragma once

class AudioSequencer {};
