// The program's updates as the main window shows them: the state the root waits for before showing the window,
// the offer, the sidebar button and the notice over the app. The updates screens replace this module; it is
// loaded with the shell, so keep it light.
import type { Platform } from "../../platform/bridge";
import type { UpdateOffer } from "../screen-props";

export interface Updates {
  // The update state is known: the window may show.
  known: boolean;
  offer: UpdateOffer;
}

const NO_OFFER: UpdateOffer = { offered: null, installing: false, install: () => undefined };

export function useUpdates(_platform: Platform): Updates {
  return { known: true, offer: NO_OFFER };
}

export function UpdateButton({ offer }: { offer: UpdateOffer }) {
  if (!offer.offered) return null;
  return (
    <button type="button" onClick={offer.install} disabled={offer.installing} className="w-full rounded-xl bg-sky-600 px-3 py-2 text-sm font-medium text-white">
      {offer.installing ? "Updating…" : "Update now"}
    </button>
  );
}

export function UpdateNotice(_: { offer: UpdateOffer }) {
  return null;
}
