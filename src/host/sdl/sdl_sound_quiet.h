// Sound libraries that report on stderr what SDL already learns from their
// return codes.
#pragma once

namespace host::sdl {

// Before SDL's audio starts: ALSA's messages go nowhere. Without a sound
// card ALSA's default handler prints eight lines for one failed open ("ALSA
// lib confmisc.c:855:(parse_card) cannot find card '0'"), every start; SDL
// then reports no device and the speaker stays silent. Once per process.
void quiet_sound_libraries();

}  // namespace host::sdl
