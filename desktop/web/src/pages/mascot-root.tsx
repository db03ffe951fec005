import type { Platform } from "../platform/bridge";
import { displayChord } from "../platform/chords";
import { SettingsEcho, useDeviceSettings } from "./settings-echo";

// The mascot window until the live cards exist: the assist key the student chose and the device settings.
export function MascotRoot({ platform }: { platform: Platform }) {
  const settings = useDeviceSettings(platform);
  return (
    <main className="m-2 rounded-2xl bg-neutral-900/90 p-3 text-white">
      <p className="text-sm">
        Assist: {settings ? displayChord(settings.keys.assist, platform.os) : platform.capture.assistShortcut}
      </p>
      <SettingsEcho settings={settings} />
    </main>
  );
}
