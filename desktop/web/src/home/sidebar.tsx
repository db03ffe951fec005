import { Icon } from "../shared/ui/icon";
import type { IconName } from "../shared/ui/icon-shapes";
import { BrandMark } from "../shared/ui/brand";
import { AccountMenu } from "../settings/account-menu";
import { UpdateButton } from "../updates/updates-view";
import type { HomeScreenProps } from "./home-props";

export type HomePage = "home" | "classes" | "class" | "followups";

interface SidebarProps {
  page: HomePage;
  onPage(page: HomePage): void;
  screen: HomeScreenProps;
}

export function Sidebar({ page, onPage, screen }: SidebarProps) {
  return (
    <nav aria-label="Tarvik" className="flex w-56 shrink-0 flex-col gap-1 border-r border-stone-200 bg-stone-100/80 px-3 pt-5 pb-3">
      <button type="button" aria-label="Tarvik home" onClick={() => onPage("home")} className="mb-5 flex items-center gap-2 self-start rounded-lg px-2 py-1">
        <BrandMark />
        <span className="text-lg font-semibold tracking-tight text-stone-900">tarvik</span>
      </button>
      <NavButton icon="house" label="Home" current={page === "home" || page === "followups"} onClick={() => onPage("home")} />
      <NavButton icon="book.closed" label="Classes" current={page === "classes" || page === "class"} onClick={() => onPage("classes")} />
      <div className="mt-auto flex flex-col gap-2">
        <UpdateButton offer={screen.update} />
        <AccountMenu {...screen} />
      </div>
    </nav>
  );
}

function NavButton({ icon, label, current, onClick }: { icon: IconName; label: string; current: boolean; onClick(): void }) {
  return (
    <button
      type="button"
      aria-current={current ? "page" : undefined}
      onClick={onClick}
      className="flex items-center gap-2.5 rounded-xl px-3 py-2 text-[15px] font-medium text-stone-600 transition-colors hover:bg-stone-200/70 hover:text-stone-900 aria-[current=page]:bg-white aria-[current=page]:text-stone-900 aria-[current=page]:shadow-sm"
    >
      <Icon name={icon} size={18} />
      {label}
    </button>
  );
}
