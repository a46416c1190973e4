#pragma once
// A run of the program is a sequence of logins on the one main window: GotoLogin shows the login page and lets it
// settle the client, OpenClientDatabase opens the client's data, AfterLogin loads the user's rights and views and
// shows the start page, Logout undoes it all and returns to the login page (or ends the program when the data were
// opened in a past state).
#include <functional>
#include <string>

class TClavoraForm;
class TFrameLogin;

// What the chain needs of the world outside the window; tests replace the members.
struct TLoginChainServices {
    // Leaves the message loop with the exit code (queued, so that a call before the loop starts still counts).
    std::function<void(int exitCode)> endApplication;
    // Whether files can be made and deleted in the data folder (the folder is made when missing).
    std::function<bool(const std::string& folder)> folderWritable;
    // The program runs from a network file system while the data path lies on a local disk of this machine: the
    // data path is then probably not valid for the other machines that start the same program.
    std::function<bool(const std::string& programFolder, const std::string& dataPath)> localDataOfNetworkProgram;
};
TLoginChainServices& loginChainServices();
// Restores the members above to their defaults.
void resetLoginChainServices();

// Ends the program with the exit code through the services.
void EndApplication(int exitCode);

// The login page of the window (made when missing).
TFrameLogin* LoginFrameOf(TClavoraForm& form);

void GotoLogin(TClavoraForm& form, bool firstTime);
// The client-chosen callback: remembers the client as "LastSubscriber" and opens it.
void OnClientChosen(TClavoraForm& form);
void OpenClientDatabase(TClavoraForm& form);
void AfterLogin(TClavoraForm& form);
// False when refused because an input is still active (only without force).
bool Logout(TClavoraForm& form, bool force);
// The program is closed while a sandbox is open: offers to delete it, as its logout does, so that a sandbox that no
// client list offers again (the data folder or file given on the command line) is not left behind unasked.
void OfferToDropSandboxAtClose();

// Registers the login page and points the window's login and logout hooks at the chain.
void InstallLoginChain(TClavoraForm& form);
