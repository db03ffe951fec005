// The account control at the foot of the home sidebar. The settings screens replace this module's export with the
// account menu; it is loaded with the shell, so keep it light.
import { Icon } from "../../ui/icon";
import type { MainScreenProps } from "../screen-props";

export type AccountControlProps = MainScreenProps;

export function AccountControl({ who, openSettings }: AccountControlProps) {
  if (!who.name) return null;
  return (
    <button
      type="button"
      aria-label={`${who.name}: account and Settings`}
      onClick={() => openSettings("general")}
      className="flex w-full items-center gap-2.5 rounded-xl px-2 py-2 text-left text-sm text-stone-700 hover:bg-stone-200/70"
    >
      <span aria-hidden className="grid size-7 place-items-center rounded-full bg-sky-600 text-xs font-semibold text-white">
        {who.name.slice(0, 1).toUpperCase()}
      </span>
      <span className="min-w-0 flex-1 truncate font-medium">{who.name}</span>
      <Icon name="chevron.up" className="text-stone-400" />
    </button>
  );
}
