# The clips the game ships, by name: soundgen writes each as NAME.ogg. Shared by cmake/Sounds.cmake
# and the audio tests, so the build and the tests agree on what exists.
set(GW_SOUND_NAMES
  footstep1 footstep2 footstep3
  shot portal door switch_press switch_release win energy
  click menu_open
  music1 music2
)
