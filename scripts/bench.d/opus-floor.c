// The recorder's floor in libopus: encodes 16 kHz mono speech (raw s16le, read whole) at the recorder's
// settings, five 20 ms frames every 100 ms of real time, for the given seconds. Usage: opus-floor FILE SECONDS
#include <opus/opus.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kRate = 16000, kFrame = 320, kFramesPerChunk = 5 };

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: opus-floor FILE SECONDS\n");
        return 2;
    }
    FILE* file = fopen(argv[1], "rb");
    if (file == NULL || fseek(file, 0, SEEK_END) != 0) {
        perror(argv[1]);
        return 1;
    }
    long bytes = ftell(file);
    rewind(file);
    size_t samples = (size_t)bytes / sizeof(opus_int16);
    opus_int16* speech = malloc((size_t)bytes);
    if (speech == NULL || samples < kFrame || fread(speech, sizeof(opus_int16), samples, file) != samples) {
        fprintf(stderr, "opus-floor: cannot read %s\n", argv[1]);
        return 1;
    }
    fclose(file);
    int error = 0;
    OpusEncoder* encoder = opus_encoder_create(kRate, 1, OPUS_APPLICATION_VOIP, &error);
    if (encoder == NULL) {
        fprintf(stderr, "opus-floor: %s\n", opus_strerror(error));
        return 1;
    }
    opus_encoder_ctl(encoder, OPUS_SET_BITRATE(32000));
    opus_encoder_ctl(encoder, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
    unsigned char packet[1500];
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    size_t at = 0;
    for (long chunk = 0; chunk < atof(argv[2]) * 10; ++chunk) {
        for (int frame = 0; frame < kFramesPerChunk; ++frame) {
            if (at + kFrame > samples) {
                at = 0;
            }
            if (opus_encode(encoder, speech + at, kFrame, packet, sizeof packet) < 0) {
                fprintf(stderr, "opus-floor: encode failed\n");
                return 1;
            }
            at += kFrame;
        }
        next.tv_nsec += 100000000;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
    }
    opus_encoder_destroy(encoder);
    return 0;
}
