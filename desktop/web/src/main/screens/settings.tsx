// The settings dialog over the app. The settings screens replace this module's default export.
import * as Dialog from "@radix-ui/react-dialog";
import type { MainScreenProps, SettingsTab } from "../screen-props";

export interface SettingsDialogProps extends MainScreenProps {
  tab: SettingsTab;
  onTab(tab: SettingsTab): void;
  onClose(): void;
}

export default function SettingsDialog({ onClose }: SettingsDialogProps) {
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 bg-stone-900/30" />
        <Dialog.Content className="fixed top-1/2 left-1/2 w-[28rem] -translate-x-1/2 -translate-y-1/2 rounded-2xl bg-white p-8 shadow-xl">
          <Dialog.Title className="text-xl font-semibold">Settings</Dialog.Title>
          <Dialog.Description className="mt-2 text-stone-500">Settings are coming in a later version of Tarvik.</Dialog.Description>
          <Dialog.Close className="mt-6 rounded-full bg-stone-900 px-4 py-2 text-sm font-medium text-white">Close</Dialog.Close>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
