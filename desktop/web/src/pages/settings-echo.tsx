import { useEffect, useState } from "react";
import type { Platform } from "../platform/bridge";
import type { DeviceSettings } from "../platform/settings";

// The device settings as this window sees them, kept current by the change announcements of every window.
export function useDeviceSettings(platform: Platform): DeviceSettings | null {
  const [settings, setSettings] = useState<DeviceSettings | null>(null);
  useEffect(() => {
    let live = true;
    void platform.settings.read().then((read) => live && setSettings((seen) => seen ?? read));
    const stop = platform.settings.onChanged(setSettings);
    return () => {
      live = false;
      stop();
    };
  }, [platform]);
  return settings;
}

export function SettingsEcho({ settings }: { settings: DeviceSettings | null }) {
  if (!settings) return <p className="text-sm text-neutral-500">Reading device settings…</p>;
  return (
    <dl className="grid grid-cols-[auto_1fr] gap-x-3 text-sm" data-testid="settings-echo">
      <dt>Time in the notch</dt>
      <dd data-setting="notchTime">{settings.notchTime ? "on" : "off"}</dd>
      <dt>When your name is called</dt>
      <dd data-setting="onName">{settings.onName}</dd>
      <dt>Assist key</dt>
      <dd data-setting="assist">{settings.keys.assist}</dd>
    </dl>
  );
}
