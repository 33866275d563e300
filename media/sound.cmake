# sound.cmake — the music, ambient loops and effects: three generator steps (they run in
# parallel) and the resources that carry them.
tarnwick_content_step(sound-music OUTPUTS music.ogg)
tarnwick_content_step(sound-ambience OUTPUTS water.ogg wind.ogg crickets.ogg)
tarnwick_content_step(sound-effects OUTPUTS songbird.ogg trill.ogg frog.ogg cuckoo.ogg rustle.ogg)

# tarnwick_add_sound_resources(LIST): music "SOUND" 468, the loops "SOUND" 485, "WAVE" 483 and
# 482, the random effects "WAVE" 475…479.
function(tarnwick_add_sound_resources list)
  set(c ${TARNWICK_CONTENT_DIR})
  foreach(row "SOUND;468;sound-music/music.ogg"
              "SOUND;485;sound-ambience/water.ogg" "WAVE;483;sound-ambience/wind.ogg"
              "WAVE;482;sound-ambience/crickets.ogg"
              "WAVE;475;sound-effects/songbird.ogg" "WAVE;476;sound-effects/trill.ogg"
              "WAVE;477;sound-effects/frog.ogg" "WAVE;478;sound-effects/cuckoo.ogg"
              "WAVE;479;sound-effects/rustle.ogg")
    list(GET row 0 type)
    list(GET row 1 id)
    list(GET row 2 file)
    tarnwick_add_resource(TYPE ${type} ID ${id} FILE ${c}/${file} LIST ${list} DEPENDS tarnwick_media)
  endforeach()
endfunction()
